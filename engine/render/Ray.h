#pragma once
// A half line from `origin` along `direction` (unit length), in world space.

#include "engine/core/Math.h"

namespace bv {

struct Ray {
    Vec3 origin{};
    Vec3 direction{0, 0, 1};

    constexpr Ray() = default;
    Ray(Vec3 o, Vec3 d) : origin(o), direction(d.normalized()) {}
    constexpr Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

} // namespace bv
