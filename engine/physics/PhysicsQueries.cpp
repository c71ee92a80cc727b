/*
 * Casts rays into the Bullet world and turns what they cross into RaycastHit records. The static
 * Physics calls go to the current PhysicsSystem; without one they report no hits and a default
 * gravity. raycast() takes the first entry of raycastAll(), which syncs transforms, lets Query
 * filter and collect the hits, then sorts them and keeps one per collider.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"

namespace bv {
namespace {

ColliderSlot* colliderFor(const btCollisionObject* o, int childIndex) {
    if (o->getUserIndex() == KindCollider)
        return static_cast<ColliderSlot*>(o->getUserPointer());
    if (o->getUserIndex() == KindBody) {
        auto* b = static_cast<BodySlot*>(o->getUserPointer());
        if (childIndex >= 0 && childIndex < static_cast<int>(b->parts.size()))
            return b->parts[childIndex];
        // An index outside the part list falls back to the first part.
        return b->parts.empty() ? nullptr : b->parts[0];
    }
    return nullptr;
}

bool wanted(const btCollisionObject* o, unsigned mask, QueryTriggers triggers) {
    if (o->getUserIndex() == KindBody) {
        // a body's compound holds only solid colliders; an empty body has nothing to hit
        auto* b = static_cast<BodySlot*>(o->getUserPointer());
        // One matching part lets the whole body through. The layer is cut to 0..31 to keep the
        // shift defined; layer 3 tests bit value 8.
        for (ColliderSlot* p : b->parts)
            if (mask & (1u << (p->collider->gameObject().layer() & 31)))
                return true;
        return false;
    }
    ColliderSlot* s = colliderFor(o, -1);
    if (!s)
        return false;
    // Triggers never join a body's compound, so this mode matters only for colliders standing
    // alone.
    if (s->trigger && triggers == QueryTriggers::Ignore)
        return false;
    return (mask & (1u << (s->collider->gameObject().layer() & 31))) != 0;
}

struct Query : btCollisionWorld::RayResultCallback {
    unsigned mask;
    QueryTriggers triggers;
    bool all;
    btVector3 from, to;
    std::vector<std::pair<float, RaycastHit>> hits;

    Query(btVector3 f, btVector3 t, unsigned m, QueryTriggers tr, bool a)
        : mask(m), triggers(tr), all(a), from(f), to(t) {}

    // Replaces Bullet's own group and mask test, so layers alone decide along with the trigger
    // mode.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return wanted(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        // A collider standing alone is found through its user pointer; a triangle number must not
        // be taken for a part index.
        if (r.m_collisionObject->getUserIndex() != KindBody)
            child = -1;
        ColliderSlot* s = colliderFor(r.m_collisionObject, child);
        if (!s)
            return m_closestHitFraction;
        // needsCollision() accepts a body if any part matches, so the part that was hit is checked
        // again.
        if (!(mask & (1u << (s->collider->gameObject().layer() & 31))))
            return m_closestHitFraction;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        RaycastHit h;
        h.collider = s->collider;
        // A near-zero normal is passed on as it is, because normalising it would divide by about
        // zero.
        h.normal = fromBt(n.fuzzyZero() ? n : n.normalized());
        btVector3 p;
        p.setInterpolate3(from, to, r.m_hitFraction);
        h.point = fromBt(p);
        hits.emplace_back(r.m_hitFraction, h);
        m_collisionObject = r.m_collisionObject;
        // With `all` set the closest fraction stays put, so Bullet goes on reporting hits behind
        // this one.
        if (!all)
            m_closestHitFraction = r.m_hitFraction;
        return all ? m_closestHitFraction : r.m_hitFraction;
    }
};

} // namespace

// defined here to keep the ray code together; declared in PhysicsSystem.h
std::vector<RaycastHit> PhysicsSystem::raycastAll(const Ray& ray, float maxDistance,
                                                  unsigned layerMask, QueryTriggers triggers) {
    // Objects moved since the last step must be at their new place before the ray is cast.
    syncTransforms();
    Vec3 dir = ray.direction.normalized();
    // A normalised direction has squared length 1, so a smaller value means there was no usable
    // direction.
    if (dir.sqrLength() < 0.5f)
        return {};
    float length = maxDistance;
    if (length < 0 || !std::isfinite(length)) {
        // far enough to leave everything in the world behind, short enough to keep precision
        btVector3 lo, hi;
        bullet().getBroadphase()->getBroadphaseAabb(lo, hi);
        length = 1;
        // The bits of i pick a corner of the world box: i = 5 takes hi.x, lo.y, hi.z. The farthest
        // corner plus 1 sets the length.
        for (int i = 0; i < 8; ++i) {
            Vec3 c{i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z()};
            length = std::max(length, distance(c, ray.origin) + 1);
        }
        if (!std::isfinite(length) || length > 1e6f)
            length = 1e6f;
    }
    btVector3 from = toBt(ray.origin), to = toBt(ray.origin + dir * length);
    Query q(from, to, layerMask, triggers, true);
    bullet().rayTest(from, to, q);
    // Bullet reports hits in no order of distance. Sorting makes the first entry of each collider
    // its nearest and the front of the list the closest overall.
    std::sort(q.hits.begin(), q.hits.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<RaycastHit> out;
    out.reserve(q.hits.size());
    for (auto& [fraction, h] : q.hits) {
        // a mesh reports every face the ray crosses: keep the nearest per collider (through a
        // pointer: a lambda may not capture a structured binding before C++20's fix in clang 16)
        const Collider* collider = h.collider;
        if (std::any_of(out.begin(), out.end(),
                        [collider](const RaycastHit& o) { return o.collider == collider; }))
            continue;
        // The direction has length 1, so a fraction of 0.25 on a ray of length 40 means distance
        // 10.
        h.distance = fraction * length;
        out.push_back(h);
    }
    return out;
}

bool PhysicsSystem::raycast(const Ray& ray, RaycastHit& hit, float maxDistance, unsigned layerMask,
                            QueryTriggers triggers) {
    std::vector<RaycastHit> hits = raycastAll(ray, maxDistance, layerMask, triggers);
    // On a miss `hit` keeps its old content.
    if (hits.empty())
        return false;
    hit = hits.front();
    return true;
}

bool Physics::raycast(const Ray& ray, RaycastHit& hit, float maxDistance, unsigned layerMask,
                      QueryTriggers triggers) {
    PhysicsSystem* ps = PhysicsSystem::current();
    return ps && ps->raycast(ray, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::raycastAll(const Ray& ray, float maxDistance, unsigned layerMask,
                                            QueryTriggers triggers) {
    PhysicsSystem* ps = PhysicsSystem::current();
    return ps ? ps->raycastAll(ray, maxDistance, layerMask, triggers) : std::vector<RaycastHit>{};
}

Vec3 Physics::gravity() {
    PhysicsSystem* ps = PhysicsSystem::current();
    return ps ? ps->gravity() : Vec3{0, -9.81f, 0};
}

void Physics::setGravity(Vec3 g) {
    if (PhysicsSystem* ps = PhysicsSystem::current())
        ps->setGravity(g);
}

} // namespace bv
