/*
 * Registers colliders with the current PhysicsSystem while they are enabled, and answers which
 * body a collider or ray hit belongs to.
 */
#include "engine/physics/Collider.h"

#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"

namespace bv {

Collider::~Collider() {
    // No events here: handlers would receive a collider whose derived part is already destroyed.
    if (slot_)
        slot_->system->removeCollider(*this, false);
}

void Collider::onEnable() {
    if (PhysicsSystem* ps = PhysicsSystem::current())
        ps->addCollider(*this);
}

void Collider::onDisable() {
    if (slot_)
        slot_->system->removeCollider(*this, true);
}

Rigidbody* Collider::attachedRigidbody() const {
    // The nearest body wins, registered or not, whereas ColliderSlot::attached counts only bodies
    // that hold a slot.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().getComponent<Rigidbody>())
            return rb;
    return nullptr;
}

GameObject* RaycastHit::gameObject() const {
    return collider ? &collider->gameObject() : nullptr;
}
Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}
Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

} // namespace bv
