#pragma once
// A sphere of `radius` around `center` in the object's local space; the radius scales with the
// largest axis of the object's scale.

#include "engine/physics/Collider.h"

namespace bv {

class SphereCollider : public Collider {
public:
    Vec3 center{0, 0, 0};
    float radius = 0.5f;

    Bounds bounds() const override;
    std::unique_ptr<btCollisionShape> buildShape(Vec3 scale) const override;
    Vec3 shapeCenter() const override { return center; }
    std::array<float, 8> shapeParams() const override;
};

} // namespace bv
