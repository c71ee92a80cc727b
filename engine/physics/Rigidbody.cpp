/*
 * Front end of a simulated body. While slot_ is set, calls go to the system that owns the slot;
 * otherwise velocities, forces and continuous torques collect in the pending fields. Nothing here
 * assigns slot_: joining and leaving go through addBody and removeBody.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"

namespace bv {

// Goes through the slot's own system, not current(), so the body leaves the world it joined even
// if another system is running by then.
Rigidbody::~Rigidbody() {
    if (slot_)
        slot_->system->removeBody(*this);
}

void Rigidbody::onEnable() {
    if (PhysicsSystem* ps = PhysicsSystem::current())
        ps->addBody(*this);
}

void Rigidbody::onDisable() {
    if (slot_)
        slot_->system->removeBody(*this);
}

void Rigidbody::setFreezeRotation(bool freeze) {
    // Unfreezing clears all three rotation bits, including one that was set singly.
    constraints = freeze ? (constraints | FreezeRotation) : (constraints & ~FreezeRotation);
}

Vec3 Rigidbody::velocity() const {
    return slot_ ? slot_->system->bodyVelocity(*this) : pendingVelocity_;
}
void Rigidbody::setVelocity(Vec3 v) {
    if (slot_)
        slot_->system->setBodyVelocity(*this, v);
    else
        pendingVelocity_ = v;
}
Vec3 Rigidbody::angularVelocity() const {
    return slot_ ? slot_->system->bodyAngularVelocity(*this) : pendingAngular_;
}
void Rigidbody::setAngularVelocity(Vec3 w) {
    if (slot_)
        slot_->system->setBodyAngularVelocity(*this, w);
    else
        pendingAngular_ = w;
}

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
    bool continuous = mode == ForceMode::Force || mode == ForceMode::Acceleration;
    bool byMass = mode == ForceMode::Force || mode == ForceMode::Impulse;
    if (slot_) {
        slot_->system->addBodyForce(*this, force, continuous, byMass);
        return;
    }
    if (isKinematic)
        return;
    // The floor keeps the division below finite for a zero or negative mass.
    float m = mass > 1e-4f ? mass : 1e-4f;
    // With mass 2 and a vector of length 10, Force adds 10 and Acceleration 20 to the pending
    // force; Impulse adds 5 and VelocityChange 10 to the pending velocity.
    if (continuous)
        pendingForce_ += byMass ? force : force * m;
    else
        pendingVelocity_ += byMass ? force / m : force;
}

void Rigidbody::addTorque(Vec3 torque, ForceMode mode) {
    bool continuous = mode == ForceMode::Force || mode == ForceMode::Acceleration;
    if (slot_)
        slot_->system->addBodyTorque(*this, torque, continuous);
    else if (continuous && !isKinematic)
        pendingTorque_ += torque;
}

void Rigidbody::movePosition(Vec3 p) {
    transform().setPosition(p);
}
void Rigidbody::moveRotation(Quat q) {
    transform().setRotation(q);
}

bool Rigidbody::isSleeping() const {
    return slot_ && slot_->system->bodySleeping(*this);
}
void Rigidbody::wakeUp() {
    if (slot_)
        slot_->system->wakeBody(*this);
}

} // namespace bv
