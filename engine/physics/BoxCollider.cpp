#include "engine/physics/BoxCollider.h"

#include <algorithm>

#include "engine/physics/PhysicsInternal.h"

namespace bv {

Bounds BoxCollider::bounds() const {
    return Bounds(center, size).transformed(transform().localToWorldMatrix());
}

std::unique_ptr<btCollisionShape> BoxCollider::buildShape(Vec3 s) const {
    Vec3 half = scale(Vec3{std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)}, s) * 0.5f;
    // a flat box (a page, a floor tile) still needs some thickness to be hit reliably
    half = {std::max(half.x, 1e-3f), std::max(half.y, 1e-3f), std::max(half.z, 1e-3f)};
    auto shape = std::make_unique<btBoxShape>(toBt(half));
    float smallest = std::min({half.x, half.y, half.z});
    shape->setMargin(std::min(0.04f, smallest * 0.5f));
    return shape;
}

std::array<float, 8> BoxCollider::shapeParams() const {
    return {center.x, center.y, center.z, size.x, size.y, size.z, 0, 0};
}

} // namespace bv
