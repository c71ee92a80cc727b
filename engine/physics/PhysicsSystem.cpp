/*
 * Keeps a Bullet world in line with the scene's colliders and bodies and reports trigger contacts.
 * Registration creates slots; syncTransforms(), run before each step and ray query, builds shapes,
 * decides membership and applies what changed. fixedStep() syncs, steps Bullet, writes dynamic
 * poses back, then compares trigger pairs with the previous step's to send events. A solid
 * collider on a body's object joins that body's compound; others with a shape get their own
 * collision object. Slots own the Bullet objects, so the world must release these before a slot is
 * destroyed.
 */
#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace bv {
namespace {

ColliderSlot* colliderSlotOf(const btCollisionObject* o) {
    return o->getUserIndex() == KindCollider ? static_cast<ColliderSlot*>(o->getUserPointer())
                                             : nullptr;
}
BodySlot* bodySlotOf(const btCollisionObject* o) {
    return o->getUserIndex() == KindBody ? static_cast<BodySlot*>(o->getUserPointer()) : nullptr;
}

// the collider behind a hit or contact on object o (child index for a body's compound)
ColliderSlot* colliderAt(const btCollisionObject* o, int childIndex) {
    if (ColliderSlot* c = colliderSlotOf(o))
        return c;
    if (BodySlot* b = bodySlotOf(o)) {
        if (b->parts.empty())
            return nullptr;
        // An index outside the part list falls back to the first part, as in the ray queries.
        if (childIndex < 0 || childIndex >= static_cast<int>(b->parts.size()))
            return b->parts[0];
        return b->parts[childIndex];
    }
    return nullptr;
}

unsigned long long pairKey(uint64_t a, uint64_t b) {
    // Ordering the ids gives both directions one key: 7 and 3 or 3 and 7 become (3 << 32) ^ 7.
    // Keys are distinct as long as ids fit in 32 bits.
    if (a > b)
        std::swap(a, b);
    return (a << 32) ^ b;
}

bool sameParams(const std::array<float, 8>& a, const std::array<float, 8>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

Vec3 absScale(Vec3 s) {
    // Shapes are built from the size of the scale alone, so a flip from 1 to -1 causes no rebuild.
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

} // namespace

PhysicsSystem::PhysicsSystem() : world_(std::make_unique<PhysicsWorld>()) {}

PhysicsSystem::~PhysicsSystem() {
    auto& w = *world_;
    for (auto& c : w.colliders) {
        if (c->object)
            w.world.removeCollisionObject(c->object.get());
        // Components may outlive the system; with a null slot their later disable or destruction
        // does not reach back into it.
        c->collider->slot_ = nullptr;
    }
    for (auto& b : w.bodies) {
        if (b->inWorld)
            w.world.removeRigidBody(b->rb.get());
        b->body->slot_ = nullptr;
    }
}

btDiscreteDynamicsWorld& PhysicsSystem::bullet() {
    return world_->world;
}

PhysicsSystem* PhysicsSystem::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->subsystem<PhysicsSystem>() : nullptr;
}

Vec3 PhysicsSystem::gravity() const {
    return world_->gravity;
}

void PhysicsSystem::setGravity(Vec3 g) {
    world_->gravity = g;
    world_->world.setGravity(toBt(g));
    // Bodies carry BT_DISABLE_WORLD_GRAVITY, so the world's value does not reach them and each one
    // that uses gravity is set by hand.
    for (auto& b : world_->bodies)
        if (b->gravity)
            b->rb->setGravity(toBt(g));
}

size_t PhysicsSystem::colliderCount() const {
    return world_->colliders.size();
}
size_t PhysicsSystem::bodyCount() const {
    return world_->bodies.size();
}

// ---- membership -----------------------------------------------------------------------------

void PhysicsSystem::addCollider(Collider& c) {
    // Makes a second registration harmless, for instance when adoptExisting() meets a collider
    // that has already enabled itself.
    if (c.slot_)
        return;
    auto& w = *world_;
    auto slot = std::make_unique<ColliderSlot>();
    slot->system = this;
    slot->collider = &c;
    slot->id = w.nextId++;
    slot->index = w.colliders.size();
    c.slot_ = slot.get();
    w.byId[slot->id] = slot.get();
    w.colliders.push_back(std::move(slot));
    // No shape exists yet; the next sync builds it and decides whether the collider joins a body.
    w.membershipDirty = true;
}

static void detachStandalone(PhysicsWorld& w, ColliderSlot& s) {
    if (s.object) {
        w.world.removeCollisionObject(s.object.get());
        s.object.reset();
    }
}

static void rebuildBody(PhysicsWorld& w, BodySlot& b);

static void detachPart(PhysicsWorld& w, ColliderSlot& s) {
    if (!s.partOf)
        return;
    BodySlot* b = s.partOf;
    // Child indices of the compound match positions in `parts`, so removing an entry requires the
    // compound to be rebuilt.
    std::erase(b->parts, &s);
    s.partOf = nullptr;
    rebuildBody(w, *b);
}

// Sends a trigger event to the components of `to`'s object and of its body's object; stops as
// soon as either collider has left the world (a handler may disable or destroy it).
template <class Alive>
static void sendTrigger(Collider& to, Collider& about, bool enter, const Alive& alive) {
    // The collider's own object comes first; its body's object follows only if it is a different
    // one, so no component hears the same event twice.
    std::vector<GameObject*> targets{&to.gameObject()};
    if (Rigidbody* rb = to.attachedRigidbody(); rb && &rb->gameObject() != targets[0])
        targets.push_back(&rb->gameObject());
    for (GameObject* g : targets)
        for (Component* comp : g->getComponents<Component>()) {
            if (!alive())
                return;
            if (enter)
                Engine::guarded("onTriggerEnter", [&] { comp->onTriggerEnter(about); });
            else
                Engine::guarded("onTriggerExit", [&] { comp->onTriggerExit(about); });
        }
}

void PhysicsSystem::removeCollider(Collider& c, bool notify) {
    ColliderSlot* s = c.slot_;
    if (!s)
        return;
    auto& w = *world_;
    // its contacts end now: collect them before the slot goes away
    std::vector<TriggerPair> ended;
    // Erasing in place keeps `touching` sorted by key, which fixedStep() relies on. With the pairs
    // gone, the next step cannot send their exit again.
    std::erase_if(w.touching, [&](const TriggerPair& p) {
        if (p.idA != s->id && p.idB != s->id)
            return false;
        ended.push_back(p);
        return true;
    });
    // Both detach calls must come before the slot is destroyed, because Bullet still points at its
    // object and shape.
    detachStandalone(w, *s);
    detachPart(w, *s);
    w.byId.erase(s->id);
    c.slot_ = nullptr;
    size_t i = s->index;
    // The last slot fills the gap, so removal needs no shifting: removing index 1 of 5 moves slot
    // 4 to 1 and corrects its stored index.
    if (i + 1 != w.colliders.size()) {
        std::swap(w.colliders[i], w.colliders.back());
        w.colliders[i]->index = i;
    }
    w.colliders.pop_back(); // s is gone from here on
    if (!notify)
        return;
    for (const TriggerPair& p : ended) {
        bool mineIsA = p.a == &c;
        Collider& other = mineIsA ? *p.b : *p.a;
        uint64_t otherId = mineIsA ? p.idB : p.idA;
        // The removed collider's id is already gone from byId, so only the other side is looked
        // up. The id is tested before the pointer is used, as an earlier handler may have
        // destroyed that collider.
        auto alive = [&] { return w.byId.count(otherId) != 0; };
        if (!alive())
            continue;
        sendTrigger(other, c, false, alive);
        if (alive())
            sendTrigger(c, other, false, alive);
    }
}

void PhysicsSystem::addBody(Rigidbody& b) {
    if (b.slot_)
        return;
    auto& w = *world_;
    auto slot = std::make_unique<BodySlot>();
    slot->system = this;
    slot->body = &b;
    slot->index = w.bodies.size();
    slot->motion = std::make_unique<PoseState>();
    slot->empty = std::make_unique<btEmptyShape>();
    slot->shape = std::make_unique<btCompoundShape>(false, 0);
    // A body without colliders keeps an empty child as placeholder, so its compound is never
    // childless.
    slot->shape->addChildShape(btTransform::getIdentity(), slot->empty.get());
    // Mass 1 is provisional. The slot starts with mass -1, so the first applyBodySettings() sets
    // the real mass and puts the body in the world.
    btRigidBody::btRigidBodyConstructionInfo info(1, slot->motion.get(), slot->shape.get());
    slot->rb = std::make_unique<btRigidBody>(info);
    slot->rb->setUserIndex(KindBody);
    slot->rb->setUserPointer(slot.get());
    // Gravity is set per body according to useGravity; the world must not overwrite it when the
    // body is added.
    slot->rb->setFlags(slot->rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    slot->rb->setLinearVelocity(toBt(b.pendingVelocity_));
    slot->rb->setAngularVelocity(toBt(b.pendingAngular_));
    b.slot_ = slot.get();
    w.bodies.push_back(std::move(slot));
    w.membershipDirty = true;
}

void PhysicsSystem::removeBody(Rigidbody& b) {
    BodySlot* s = b.slot_;
    if (!s)
        return;
    auto& w = *world_;
    // Kept for the next addBody(), so that a body that is removed and added again goes on with the
    // same velocity.
    b.pendingVelocity_ = fromBt(s->rb->getLinearVelocity());
    b.pendingAngular_ = fromBt(s->rb->getAngularVelocity());
    if (s->inWorld)
        w.world.removeRigidBody(s->rb.get());
    // The parts outlive this slot and must not point to it. The compound that holds their shapes
    // goes away with the slot.
    for (ColliderSlot* part : s->parts)
        part->partOf = nullptr;
    b.slot_ = nullptr;
    size_t i = s->index;
    if (i + 1 != w.bodies.size()) {
        std::swap(w.bodies[i], w.bodies.back());
        w.bodies[i]->index = i;
    }
    w.bodies.pop_back();
    // its parts stand alone (or join another body) from the next sync on
    w.membershipDirty = true;
    // Any collider on or below the object may point to this body, which may be about to be
    // destroyed. The next sync finds the owners afresh.
    for (auto& c : w.colliders)
        c->attached = nullptr;
}

// ---- shapes and poses -----------------------------------------------------------------------

static btTransform standalonePose(const Collider& c) {
    const Transform& t = c.transform();
    btTransform x;
    x.setOrigin(toBt(t.transformPoint(c.shapeCenter())));
    x.setRotation(toBt(t.rotation().normalized()));
    return x;
}

static void rebuildBody(PhysicsWorld& w, BodySlot& b) {
    // The body stays out of the world until applyBodySettings() adds it again, which also gives it
    // a fresh broadphase box.
    if (b.inWorld) {
        w.world.removeRigidBody(b.rb.get());
        b.inWorld = false;
    }
    auto shape = std::make_unique<btCompoundShape>(false, static_cast<int>(b.parts.size()) + 1);
    for (ColliderSlot* p : b.parts) {
        btTransform local = btTransform::getIdentity();
        // The compound itself is not scaled, so the offset must be: centre (0, 1, 0) at scale 2
        // sits at (0, 2, 0).
        local.setOrigin(toBt(scale(p->center, p->scale)));
        shape->addChildShape(local, p->shape.get());
    }
    if (b.parts.empty())
        shape->addChildShape(btTransform::getIdentity(), b.empty.get());
    // The body switches to the new compound before the assignment below destroys the old one.
    b.rb->setCollisionShape(shape.get());
    b.shape = std::move(shape);
    b.shapeDirty = false;
    b.mass = -1; // inertia follows the new shape
}

// Whether a collider is part of its object's body or stands alone; who it belongs to.
static void resolveMembership(PhysicsWorld& w, ColliderSlot& s) {
    Collider& c = *s.collider;
    Rigidbody* own = c.gameObject().getComponent<Rigidbody>();
    // A body without a slot does not count, neither here nor among the parents below.
    BodySlot* ownSlot = own ? own->slot() : nullptr;
    s.attached = ownSlot ? own : nullptr;
    if (!s.attached) {
        for (Transform* t = c.transform().parent(); t; t = t->parent()) {
            Rigidbody* rb = t->gameObject().getComponent<Rigidbody>();
            if (rb && rb->slot()) {
                s.attached = rb;
                break;
            }
        }
    }
    // Contact response is a flag of the whole Bullet object, so a trigger inside a compound could
    // not be told apart from the solid parts. Triggers therefore stand alone even on a body's
    // object.
    BodySlot* want = (ownSlot && !c.isTrigger) ? ownSlot : nullptr;
    // Nothing to do if it is already in the right compound, already stands alone, or has no shape
    // to place. `attached` has been refreshed by then.
    if (want == s.partOf && (want || s.object || !s.shape))
        return;
    detachStandalone(w, s);
    detachPart(w, s);
    if (!s.shape)
        return;
    if (want) {
        s.partOf = want;
        want->parts.push_back(&s);
        rebuildBody(w, *want);
    } else {
        s.object = std::make_unique<btCollisionObject>();
        s.object->setCollisionShape(s.shape.get());
        s.object->setUserIndex(KindCollider);
        s.object->setUserPointer(&s);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (s.trigger)
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        // The collider moves with the body's object, so Bullet must not treat it as static.
        if (s.attached)
            flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) |
                    btCollisionObject::CF_KINEMATIC_OBJECT;
        s.object->setCollisionFlags(flags);
        s.object->setWorldTransform(standalonePose(c));
        w.world.addCollisionObject(s.object.get());
        // Bullet skips a pair when both objects are inactive. Kept awake, a trigger still has
        // contacts with a body that has fallen asleep.
        s.object->forceActivationState(DISABLE_DEACTIVATION);
    }
}

static void rebuildShape(PhysicsWorld& w, ColliderSlot& s) {
    Collider& c = *s.collider;
    s.scale = absScale(c.transform().lossyScale());
    s.params = c.shapeParams();
    s.center = c.shapeCenter();
    s.trigger = c.isTrigger;
    // The old shape is freed by the assignment further down, so each Bullet object using it has to
    // go first.
    detachStandalone(w, s);
    BodySlot* body = s.partOf;
    if (body) {
        std::erase(body->parts, &s);
        s.partOf = nullptr;
        rebuildBody(w, *body); // the compound lets go of the old shape first
    }
    s.shape = c.buildShape(s.scale);
    // The flag stops both the log line and the retry on every sync. A mesh set later changes
    // shapeParams() and so still gets built.
    if (!s.shape && !s.warnedEmpty) {
        s.warnedEmpty = true;
        Log::info("Collider on \"" + c.gameObject().name() + "\" has no shape and is ignored");
    }
    resolveMembership(w, s);
}

static void applyBodySettings(PhysicsWorld& w, BodySlot& s) {
    Rigidbody& b = *s.body;
    btRigidBody& rb = *s.rb;
    float mass = std::max(b.mass, 1e-4f);
    // The clamped mass is at least 1e-4, so the -1 left by rebuildBody() differs from it and
    // forces new inertia.
    bool massChanged = mass != s.mass || b.isKinematic != s.kinematic;
    if (massChanged) {
        bool wasIn = s.inWorld;
        // Bullet sorts bodies into its lists and filter groups when they are added, so a change
        // between kinematic and dynamic needs a removal and a new add.
        if (wasIn)
            w.world.removeRigidBody(&rb);
        s.inWorld = false;
        if (b.isKinematic) {
            // Must precede the flags: setMassProps() with mass 0 marks the body static, and the
            // next statement clears that mark again.
            rb.setMassProps(0, btVector3(0, 0, 0));
            rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                 btCollisionObject::CF_KINEMATIC_OBJECT);
        } else {
            btVector3 inertia(0, 0, 0);
            s.shape->calculateLocalInertia(mass, inertia);
            rb.setCollisionFlags(rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                            btCollisionObject::CF_STATIC_OBJECT));
            rb.setMassProps(mass, inertia);
        }
        rb.updateInertiaTensor();
        s.mass = mass;
        s.kinematic = b.isKinematic;
        // These two values differ from the wanted ones on purpose, so that the blocks below apply
        // constraints and gravity again.
        s.constraints = ~0u;
        s.gravity = !b.useGravity;
    }
    if (b.drag != s.drag || b.angularDrag != s.angularDrag) {
        // Bullet keeps (1 - damping)^t of the velocity, which makes this exp(-drag * t): drag 1
        // gives damping 0.632 and leaves about 37% after one second. Negative drag counts as 0.
        rb.setDamping(1 - std::exp(-std::max(0.0f, b.drag)),
                      1 - std::exp(-std::max(0.0f, b.angularDrag)));
        s.drag = b.drag;
        s.angularDrag = b.angularDrag;
    }
    if (b.useGravity != s.gravity) {
        rb.setGravity(b.useGravity ? toBt(w.gravity) : btVector3(0, 0, 0));
        s.gravity = b.useGravity;
    }
    if (b.constraints != s.constraints) {
        unsigned c = b.constraints;
        rb.setLinearFactor(btVector3(c & FreezePositionX ? 0 : 1, c & FreezePositionY ? 0 : 1,
                                     c & FreezePositionZ ? 0 : 1));
        btVector3 af(c & FreezeRotationX ? 0 : 1, c & FreezeRotationY ? 0 : 1,
                     c & FreezeRotationZ ? 0 : 1);
        rb.setAngularFactor(af);
        // The factors only scale later changes, so motion already present on a newly frozen axis
        // is removed here.
        rb.setAngularVelocity(rb.getAngularVelocity() * af);
        rb.setLinearVelocity(rb.getLinearVelocity() * rb.getLinearFactor());
        s.constraints = c;
    }
    if (!s.inWorld) {
        w.world.addRigidBody(&rb);
        rb.setGravity(b.useGravity ? toBt(w.gravity) : btVector3(0, 0, 0));
        // A plain activate() does not leave DISABLE_DEACTIVATION, so a body that was kinematic has
        // to be forced back to ACTIVE_TAG or it would never sleep.
        if (b.isKinematic)
            rb.forceActivationState(DISABLE_DEACTIVATION);
        else if (rb.getActivationState() == DISABLE_DEACTIVATION)
            rb.forceActivationState(ACTIVE_TAG);
        else
            rb.activate(true);
        s.inWorld = true;
    }
}

void PhysicsSystem::syncTransforms() {
    auto& w = *world_;
    // Has to run before membershipDirty is read, since adopting components sets it.
    if (!adopted_)
        adoptExisting();
    bool membership = w.membershipDirty;
    w.membershipDirty = false;
    // bodies first: their parts join them below
    for (size_t i = 0; i < w.bodies.size(); ++i) {
        BodySlot& s = *w.bodies[i];
        if (s.shapeDirty)
            rebuildBody(w, s);
        applyBodySettings(w, s);
        const Transform& t = s.body->transform();
        // fixedStep() stores the version after its own write, so a difference here means something
        // else moved the transform.
        if (t.version() != s.version) {
            btTransform x;
            x.setOrigin(toBt(t.position()));
            x.setRotation(toBt(t.rotation().normalized()));
            s.motion->pose = x;
            s.rb->setWorldTransform(x);
            // a kinematic body keeps its previous pose here: the step derives its velocity
            // from the move, so that what it pushes moves along
            if (!s.kinematic) {
                s.rb->setInterpolationWorldTransform(x);
                s.rb->activate(true);
            }
            // Ray queries between steps go through the broadphase boxes, so the box must follow
            // the new pose at once.
            w.world.updateSingleAabb(s.rb.get());
            s.version = t.version();
        }
        Rigidbody& b = *s.body;
        // Applied once and cleared, after the settings, so that the factors for frozen axes are
        // already in place.
        if (b.pendingForce_.sqrLength() > 0 || b.pendingTorque_.sqrLength() > 0) {
            s.rb->applyCentralForce(toBt(b.pendingForce_));
            s.rb->applyTorque(toBt(b.pendingTorque_));
            b.pendingForce_ = b.pendingTorque_ = {};
        }
    }
    for (size_t i = 0; i < w.colliders.size(); ++i) {
        ColliderSlot& s = *w.colliders[i];
        Collider& c = *s.collider;
        const Transform& t = c.transform();
        bool moved = t.version() != s.version;
        // A shape depends on the trigger flag, its parameters and the scale. A pure move or turn
        // keeps the shape; a new slot has none and is built here.
        bool rebuild = c.isTrigger != s.trigger || !sameParams(c.shapeParams(), s.params) ||
                       (moved && !(absScale(t.lossyScale()) == s.scale)) ||
                       (!s.shape && !s.warnedEmpty);
        if (rebuild) {
            rebuildShape(w, s);
        } else {
            // A change in the set of bodies or a moved transform may give the collider a different
            // owner.
            if (membership || moved)
                resolveMembership(w, s);
            // Parts of a compound need no pose of their own, because they move with the body.
            if (moved && s.object) {
                s.object->setWorldTransform(standalonePose(c));
                w.world.updateSingleAabb(s.object.get());
            }
        }
        s.version = t.version();
    }
    // bodies whose shape changed above re-enter the world
    for (auto& b : w.bodies)
        if (!b->inWorld)
            applyBodySettings(w, *b);
}

void PhysicsSystem::adoptExisting() {
    // Set first, so the scan happens once. It picks up components that were enabled while no
    // system was current and therefore got no slot.
    adopted_ = true;
    Engine* e = Engine::tryCurrent();
    if (!e)
        return;
    for (Scene* scene : e->scenes().scenes())
        for (auto& obj : scene->objects()) {
            if (obj->isDestroyed() || !obj->activeInHierarchy())
                continue;
            for (Rigidbody* b : obj->getComponents<Rigidbody>())
                if (b->isActiveAndEnabled())
                    addBody(*b);
            for (Collider* c : obj->getComponents<Collider>())
                if (c->isActiveAndEnabled())
                    addCollider(*c);
        }
}

// ---- stepping -------------------------------------------------------------------------------

void PhysicsSystem::fixedStep(float dt) {
    auto& w = *world_;
    syncTransforms();
    // Zero substeps makes Bullet advance exactly once by dt, without collecting leftover time.
    w.world.stepSimulation(dt, 0, dt);

    for (auto& sp : w.bodies) {
        BodySlot& s = *sp;
        // Kinematic bodies take their pose from the transform, not the other way round, and
        // sleeping ones have not moved.
        if (s.kinematic || !s.inWorld || !s.rb->isActive())
            continue;
        const btTransform& x = s.rb->getWorldTransform();
        Transform& t = s.body->transform();
        t.setPositionAndRotation(fromBt(x.getOrigin()), fromBt(x.getRotation()));
        // Without this the next sync would take the simulated pose for an outside move and wake
        // the body each step.
        s.version = t.version();
    }

    // trigger contacts of this step
    std::vector<TriggerPair> now;
    int n = w.dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        ColliderSlot* s0 = colliderSlotOf(o0);
        ColliderSlot* s1 = colliderSlotOf(o1);
        // Triggers stand alone, so a pair with a trigger shows it directly on one of the two
        // objects.
        if (!(s0 && s0->trigger) && !(s1 && s1->trigger))
            continue;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            // A manifold also keeps points that are close but still apart; only touching or
            // overlapping ones count.
            if (p.getDistance() > 0)
                continue;
            ColliderSlot* a = colliderAt(o0, p.m_index0);
            ColliderSlot* b = colliderAt(o1, p.m_index1);
            if (!a || !b || a == b)
                continue;
            // The pair filter ran when the overlap began, and `attached` may have changed since,
            // so both of its rules are tested again.
            if (!a->attached && !b->attached)
                continue;
            if (a->attached == b->attached)
                continue;
            now.push_back({pairKey(a->id, b->id), a->id, b->id, a->collider, b->collider});
        }
    }
    // A pair can have several contact points; sorting puts equal keys side by side for unique()
    // and gives set_difference() the order it needs.
    std::sort(now.begin(), now.end());
    now.erase(
        std::unique(now.begin(), now.end(),
                    [](const TriggerPair& x, const TriggerPair& y) { return x.key == y.key; }),
        now.end());
    // With pairs 1 and 2 touching before and 2 and 3 now, 3 has entered and 1 has exited, while 2
    // reports nothing.
    std::vector<TriggerPair> entered, exited;
    std::set_difference(now.begin(), now.end(), w.touching.begin(), w.touching.end(),
                        std::back_inserter(entered));
    std::set_difference(w.touching.begin(), w.touching.end(), now.begin(), now.end(),
                        std::back_inserter(exited));
    // Stored before any handler runs, so a handler that disables a collider lets removeCollider()
    // end the contacts of this step.
    w.touching = std::move(now);

    auto deliver = [&](const TriggerPair& p, bool enter) {
        // Ids are looked up before the pointers are used: a handler for an earlier pair may have
        // destroyed either collider, and ids are not reused.
        auto alive = [&] { return w.byId.count(p.idA) != 0 && w.byId.count(p.idB) != 0; };
        if (!alive())
            return;
        sendTrigger(*p.a, *p.b, enter, alive);
        if (alive())
            sendTrigger(*p.b, *p.a, enter, alive);
    };
    // Exits go out before enters, so an object passing from one trigger to the next in a single
    // step leaves the first before it enters the second.
    for (const TriggerPair& p : exited)
        deliver(p, false);
    for (const TriggerPair& p : entered)
        deliver(p, true);
}

} // namespace bv
