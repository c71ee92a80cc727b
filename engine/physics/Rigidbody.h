#pragma once
// A simulated body. Its shape is made of the colliders on its own object (none: it still moves,
// but touches nothing). The body and its Transform stay in step both ways: after each fixed step
// the body's pose is written to the transform; moving the transform from code moves the body
// there (keeping its velocity). Kinematic bodies are moved only by their transform and push
// dynamic bodies out of the way.

#include "engine/core/Component.h"

namespace bv {

struct BodySlot;

enum RigidbodyConstraints : unsigned {
    FreezeNone = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

enum class ForceMode {
    Force,          // continuous, divided by mass, applied over the step
    Acceleration,   // continuous, ignores mass
    Impulse,        // instant, divided by mass
    VelocityChange, // instant, ignores mass
};

class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    // Read by the physics world at every fixed step; changing them takes effect at the next.
    float mass = 1;
    float drag = 0; // linear damping per second
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    unsigned constraints = FreezeNone; // RigidbodyConstraints; frozen axes stay frozen in contact

    void setFreezeRotation(bool freeze);
    bool freezeRotation() const { return (constraints & FreezeRotation) == FreezeRotation; }

    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const; // radians per second
    void setAngularVelocity(Vec3 w);

    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    // moves a kinematic body (or teleports a dynamic one) to this pose
    void movePosition(Vec3 p);
    void moveRotation(Quat q);
    bool isSleeping() const;
    void wakeUp();

    void onEnable() override;
    void onDisable() override;

    // physics internals
    BodySlot* slot() const { return slot_; }

private:
    friend class PhysicsSystem;
    BodySlot* slot_ = nullptr;
    // what was asked while the body was outside the world; handed over when it enters
    Vec3 pendingVelocity_{}, pendingAngular_{}, pendingForce_{}, pendingTorque_{};
};

} // namespace bv
