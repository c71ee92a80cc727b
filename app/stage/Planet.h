#pragma once
// A point-gravity attractor: pulls a body toward its centre and turns it upright on its surface.

#include "engine/core/Component.h"

namespace brimvale {

class Planet : public bv::Component {
public:
    float gravity = -12; // along centre -> body; negative pulls in

    // `body` must carry a Rigidbody; without one only the rotation is set.
    void Attract(bv::Transform& body);
};

} // namespace brimvale
