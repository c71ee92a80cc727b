/*
 * Binds scene-file names to member pointers, one chained registration per component. The strings
 * are what scenes refer to, so changing one affects existing scenes, while renaming a C++ member
 * does not.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace bv {

void registerPhysicsTypes() {
    auto& r = TypeRegistry::instance();
    // isTrigger is declared in the base Collider, so its member pointer is not a BoxCollider one;
    // the field type is spelled out for it.
    r.add<BoxCollider>("BoxCollider")
        .field<bool>("isTrigger", &Collider::isTrigger)
        .field("center", &BoxCollider::center)
        .field("size", &BoxCollider::size);
    r.add<SphereCollider>("SphereCollider")
        .field<bool>("isTrigger", &Collider::isTrigger)
        .field("center", &SphereCollider::center)
        .field("radius", &SphereCollider::radius);
    r.add<MeshCollider>("MeshCollider")
        .field<bool>("isTrigger", &Collider::isTrigger)
        .field("convex", &MeshCollider::convex);
    // freezeRotation is three bits of constraints, not a member, so it goes through the setter,
    // which leaves the position bits alone.
    r.add<Rigidbody>("Rigidbody")
        .field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .opRaw("freezeRotation", [](Rigidbody& b, const Value& v) {
            bool on = true;
            valueAs(v, on);
            b.setFreezeRotation(on);
        });
}

} // namespace bv
