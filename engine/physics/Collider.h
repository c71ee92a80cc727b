#pragma once
// Base of the shapes that rays hit, triggers detect and bodies collide with.
// A collider takes part in the physics world while it is enabled and its object is active; its
// pose follows its Transform (moving the object moves the collider). Colliders on the object of
// a Rigidbody form that body's shape; a collider below a body's object in the hierarchy follows
// its own transform and counts as belonging to that body.
//
// Triggers (isTrigger) do not collide: they report onTriggerEnter / onTriggerExit to the
// components of both objects, once per contact, in the fixed step. As with common engines, a pair
// reports only when at least one side belongs to a Rigidbody (kinematic bodies count): scenery
// lying in a static trigger stays silent. Disabling or destroying a collider ends its contacts
// with onTriggerExit on both sides at once.

#include <array>
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Bounds.h"

class btCollisionShape;

namespace bv {

class Rigidbody;
struct ColliderSlot;

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger = false;

    // world-space axis-aligned bounds of the shape as placed by its transform
    virtual Bounds bounds() const = 0;
    // the body this collider belongs to: on its object or the nearest above it
    Rigidbody* attachedRigidbody() const;

    void onEnable() override;
    void onDisable() override;

    // physics internals
    // shape in the object's local frame, already scaled by `scale`, centred at shapeCenter()
    virtual std::unique_ptr<btCollisionShape> buildShape(Vec3 scale) const = 0;
    virtual Vec3 shapeCenter() const { return {}; }
    // any change of these values rebuilds the shape
    virtual std::array<float, 8> shapeParams() const = 0;
    ColliderSlot* slot() const { return slot_; }

protected:
    Collider() = default;

private:
    friend class PhysicsSystem;
    ColliderSlot* slot_ = nullptr;
};

} // namespace bv
