#pragma once
// What a ray cast found: the first collider along the ray and where.

#include "engine/core/Math.h"

namespace bv {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point;         // world space
    Vec3 normal;        // world space, facing the ray's origin side
    float distance = 0; // from the ray's origin along its direction

    GameObject* gameObject() const;
    Transform* transform() const;
    Rigidbody* rigidbody() const; // the body the collider belongs to, if any
};

} // namespace bv
