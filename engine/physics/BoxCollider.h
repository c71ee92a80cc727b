#pragma once
// A box of `size` around `center`, both in the object's local space (scaled with it).

#include "engine/physics/Collider.h"

namespace bv {

class BoxCollider : public Collider {
public:
    Vec3 center{0, 0, 0};
    Vec3 size{1, 1, 1};

    Bounds bounds() const override;
    std::unique_ptr<btCollisionShape> buildShape(Vec3 scale) const override;
    Vec3 shapeCenter() const override { return center; }
    std::array<float, 8> shapeParams() const override;
};

} // namespace bv
