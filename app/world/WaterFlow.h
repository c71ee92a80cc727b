#pragma once
// Moves the texture of its object's renderer along at `speed` (texture units per second), so
// that the lake's water flows.

#include "engine/core/Component.h"

namespace brimvale {

class WaterFlow : public bv::Component {
public:
    bv::Vec2 speed{0.02f, 0.035f};

    void update() override;
};

} // namespace brimvale
