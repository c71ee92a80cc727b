#pragma once
// Distance seen from above. The park's ground rolls, so a marker keeps a height of its own that
// a dinosaur standing (or flying) over it never shares; arrival is judged on the ground plane.

#include "engine/core/Math.h"

namespace brimvale {

inline float groundDistance(bv::Vec3 a, bv::Vec3 b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace brimvale
