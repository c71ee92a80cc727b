#pragma once
// The physics world (Bullet, discrete dynamics) as an engine subsystem. Each fixed step
// (0.02 s, after the components' fixedUpdate): transforms moved by code are pushed to their
// colliders and bodies, the world advances one step, body poses are written back to their
// transforms, and trigger contacts that began or ended are reported.
// Colliders and bodies join while enabled and leave when disabled or destroyed. Components made
// before the system was installed join at its first step.

#include <memory>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Ray.h"

class btDiscreteDynamicsWorld;

namespace bv {

class Collider;
class Rigidbody;
struct PhysicsWorld;

enum class QueryTriggers { Collide, Ignore };

// Layers left out of ray casts unless named in the mask (layer 2, "Ignore Raycast").
constexpr unsigned DefaultRaycastLayers = ~(1u << 2);

class PhysicsSystem : public Subsystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    // the running engine's physics, or null when none is installed
    static PhysicsSystem* current();

    int order() const override { return -100; }
    void fixedStep(float dt) override;

    Vec3 gravity() const;
    void setGravity(Vec3 g);

    // First hit along the ray within maxDistance (< 0: unlimited). Transforms moved since the
    // last step are taken into account.
    bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = -1,
                 unsigned layerMask = DefaultRaycastLayers,
                 QueryTriggers triggers = QueryTriggers::Collide);
    // Every hit along the ray, nearest first.
    std::vector<RaycastHit> raycastAll(const Ray& ray, float maxDistance = -1,
                                       unsigned layerMask = DefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::Collide);

    // Pushes transforms moved since the last step to the world (raycast does it by itself).
    void syncTransforms();

    size_t colliderCount() const;
    size_t bodyCount() const;

    // components call these from their enable / disable hooks
    void addCollider(Collider& c);
    // notify: end the collider's trigger contacts with onTriggerExit on both sides
    void removeCollider(Collider& c, bool notify = true);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    void wakeBody(Rigidbody& b);

    // body state reached through Rigidbody
    Vec3 bodyVelocity(const Rigidbody& b) const;
    void setBodyVelocity(Rigidbody& b, Vec3 v);
    Vec3 bodyAngularVelocity(const Rigidbody& b) const;
    void setBodyAngularVelocity(Rigidbody& b, Vec3 w);
    void addBodyForce(Rigidbody& b, Vec3 f, bool continuous, bool scaleByMass);
    void addBodyTorque(Rigidbody& b, Vec3 t, bool continuous);
    bool bodySleeping(const Rigidbody& b) const;

private:
    btDiscreteDynamicsWorld& bullet();
    void adoptExisting();
    std::unique_ptr<PhysicsWorld> world_;
    bool adopted_ = false;
};

} // namespace bv
