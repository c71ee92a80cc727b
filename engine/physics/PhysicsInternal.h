#pragma once
// Bullet-side state of colliders and bodies. Only the physics sources include this header.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Math.h"

namespace bv {

class Collider;
class PhysicsSystem;
class Rigidbody;
struct BodySlot;

inline btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion toBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 fromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat fromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

enum SlotKind : int { KindCollider = 1, KindBody = 2 };

struct ColliderSlot {
    PhysicsSystem* system = nullptr;
    Collider* collider = nullptr;
    uint64_t id = 0;  // never reused: events check it before delivery
    size_t index = 0; // place in the world's list
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object; // when standing alone (not a body's part)
    BodySlot* partOf = nullptr;                // body whose compound holds the shape
    Rigidbody* attached = nullptr;             // body on this object or above it
    unsigned long long version = ~0ull;
    std::array<float, 8> params{};
    Vec3 scale{1, 1, 1};
    Vec3 center; // local, unscaled
    bool trigger = false;
    bool warnedEmpty = false;
};

// Kinematic bodies read their pose from here each step.
struct PoseState : btMotionState {
    btTransform pose = btTransform::getIdentity();
    void getWorldTransform(btTransform& t) const override { t = pose; }
    void setWorldTransform(const btTransform& t) override { pose = t; }
};

struct BodySlot {
    PhysicsSystem* system = nullptr;
    Rigidbody* body = nullptr;
    size_t index = 0;
    std::unique_ptr<btCompoundShape> shape;
    std::unique_ptr<btEmptyShape> empty;
    std::unique_ptr<PoseState> motion;
    std::unique_ptr<btRigidBody> rb;
    std::vector<ColliderSlot*> parts; // compound children, in child order
    unsigned long long version = ~0ull;
    bool shapeDirty = true;
    // last applied settings
    float mass = -1, drag = -1, angularDrag = -1;
    bool kinematic = false, gravity = true;
    unsigned constraints = ~0u;
    bool inWorld = false;
};

inline Rigidbody* bodyOf(const btCollisionObject* o) {
    if (o->getUserIndex() == KindCollider)
        return static_cast<ColliderSlot*>(o->getUserPointer())->attached;
    if (o->getUserIndex() == KindBody)
        return static_cast<BodySlot*>(o->getUserPointer())->body;
    return nullptr;
}

// Pairs that can never matter are never tested: two pieces of scenery without a body, or two
// parts of one body.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        Rigidbody* b0 = bodyOf(o0);
        Rigidbody* b1 = bodyOf(o1);
        if (!b0 && !b1)
            return false;
        return b0 != b1;
    }
};

struct TriggerPair {
    unsigned long long key;
    uint64_t idA, idB;
    Collider* a;
    Collider* b;
    bool operator<(const TriggerPair& o) const { return key < o.key; }
};

struct PhysicsWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    Vec3 gravity{0, -9.81f, 0};

    std::vector<std::unique_ptr<ColliderSlot>> colliders;
    std::vector<std::unique_ptr<BodySlot>> bodies;
    std::unordered_map<uint64_t, ColliderSlot*> byId;
    uint64_t nextId = 1;
    bool membershipDirty = true;
    std::vector<TriggerPair> touching; // sorted by key

    PhysicsWorld() {
        world.setGravity(toBt(gravity));
        world.getPairCache()->setOverlapFilterCallback(&filter);
        world.setForceUpdateAllAabbs(false);
    }
};

} // namespace bv
