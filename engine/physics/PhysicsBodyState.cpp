/*
 * Reads and changes the motion of a body. With a slot the values live in the Bullet body; without
 * one, velocities are kept in the Rigidbody's pending fields, which addBody() later passes on.
 */
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>

namespace bv {

// ---- body state -----------------------------------------------------------------------------

Vec3 PhysicsSystem::bodyVelocity(const Rigidbody& b) const {
    return b.slot_ ? fromBt(b.slot_->rb->getLinearVelocity()) : b.pendingVelocity_;
}

void PhysicsSystem::setBodyVelocity(Rigidbody& b, Vec3 v) {
    if (!b.slot_) {
        b.pendingVelocity_ = v;
        return;
    }
    // The factor is 0 on frozen axes, so a velocity set here cannot get past the constraints.
    b.slot_->rb->setLinearVelocity(toBt(v) * b.slot_->rb->getLinearFactor());
    // Setting zero does not wake a sleeping body.
    if (v.sqrLength() > 0)
        b.slot_->rb->activate(true);
}

Vec3 PhysicsSystem::bodyAngularVelocity(const Rigidbody& b) const {
    return b.slot_ ? fromBt(b.slot_->rb->getAngularVelocity()) : b.pendingAngular_;
}

void PhysicsSystem::setBodyAngularVelocity(Rigidbody& b, Vec3 w) {
    if (!b.slot_) {
        b.pendingAngular_ = w;
        return;
    }
    b.slot_->rb->setAngularVelocity(toBt(w) * b.slot_->rb->getAngularFactor());
    if (w.sqrLength() > 0)
        b.slot_->rb->activate(true);
}

void PhysicsSystem::addBodyForce(Rigidbody& b, Vec3 f, bool continuous, bool scaleByMass) {
    if (b.isKinematic)
        return;
    // With mass 2 and f = 10, a continuous call applies force 10 if scaleByMass is set, else 20; a
    // one-off call adds velocity 5 or 10.
    float mass = std::max(b.mass, 1e-4f);
    btRigidBody& rb = *b.slot_->rb;
    rb.activate(true);
    if (continuous)
        rb.applyCentralForce(toBt(scaleByMass ? f : f * mass));
    else
        rb.setLinearVelocity(rb.getLinearVelocity() +
                             toBt(scaleByMass ? f / mass : f) * rb.getLinearFactor());
}

void PhysicsSystem::addBodyTorque(Rigidbody& b, Vec3 t, bool continuous) {
    if (b.isKinematic)
        return;
    btRigidBody& rb = *b.slot_->rb;
    rb.activate(true);
    if (continuous)
        rb.applyTorque(toBt(t));
    else
        rb.applyTorqueImpulse(toBt(t));
}

bool PhysicsSystem::bodySleeping(const Rigidbody& b) const {
    // A body waiting to re-enter the world does not count as asleep.
    return b.slot_ && b.slot_->inWorld && !b.slot_->rb->isActive();
}

void PhysicsSystem::wakeBody(Rigidbody& b) {
    if (b.slot_)
        b.slot_->rb->activate(true);
}

} // namespace bv
