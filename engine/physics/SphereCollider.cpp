/*
 * Builds the sphere's world box and its Bullet shape, scaling the radius by the largest axis so
 * that uneven scale still gives a sphere.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>

#include "engine/physics/PhysicsInternal.h"

namespace bv {

Bounds SphereCollider::bounds() const {
    Vec3 s = transform().lossyScale();
    float r = std::fabs(radius) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    Vec3 c = transform().transformPoint(center);
    return Bounds(c, Vec3{r, r, r} * 2.0f);
}

std::unique_ptr<btCollisionShape> SphereCollider::buildShape(Vec3 s) const {
    float r = std::fabs(radius) * std::max({s.x, s.y, s.z});
    // The floor keeps a zero radius or scale from giving an empty shape.
    return std::make_unique<btSphereShape>(std::max(r, 1e-4f));
}

std::array<float, 8> SphereCollider::shapeParams() const {
    return {center.x, center.y, center.z, radius, 0, 0, 0, 0};
}

} // namespace bv
