#pragma once
// Spins its object about its own Y axis, 40 degrees per second (a raised letter).

#include "engine/core/Component.h"
#include "engine/core/Time.h"

namespace brimvale {

class AlphaBetRotation : public bv::Component {
public:
    void update() override {
        transform().rotate(bv::Vec3::up(), 40 * bv::Time::deltaTime(), bv::Space::Self);
    }
};

} // namespace brimvale
