/*
 * Runs the agents on a Detour crowd and copies the results back to their objects. Agents register
 * with a slot first and join the crowd in update, once a mesh is set and they stand near it. An
 * update places new agents and those moved by code, passes on changed parameters and targets,
 * steps the crowd, then writes positions and rotations. Transform versions tell moves made by code
 * from the system's own. Changing the mesh or outgrowing the crowd discards the Detour crowd,
 * while the slots stay and are placed again.
 */
#include "engine/nav/NavigationSystem.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"

namespace bv {

// Links a component to its crowd agent. Slots are allocated separately, so the pointers held by
// the component and the crowd stay valid when the list grows or is reordered.
struct AgentSlot {
    NavigationSystem* system = nullptr;
    NavMeshAgent* agent = nullptr;
    // Position in CrowdState::agents, kept current by removeAgent so that removal needs no search.
    size_t index = 0;
    int crowdIndex = -1; // -1: not on the mesh yet
    // Transform version after the system's last write; a different value means the object was
    // changed from outside.
    unsigned long long version = ~0ull;
    unsigned long long failedVersion = ~0ull; // transform version of the last failed placement
    // The destination still has to be passed to the crowd. It can be set before the agent is on
    // the mesh.
    bool targetDirty = false;
    bool warnedOffMesh = false;
    // What the crowd was last given, compared in update to spot edited fields.
    dtCrowdAgentParams applied{};
};

struct CrowdState {
    std::shared_ptr<NavMesh> mesh;
    dtCrowd* crowd = nullptr;
    int capacity = 0;
    // Largest agent radius the crowd was created for. Detour sizes its search boxes and neighbour
    // grid from it.
    float maxRadius = 0;
    dtQueryFilter filter;
    std::vector<std::unique_ptr<AgentSlot>> agents;
    // The crowd uses the mesh. This body runs before the members are destroyed, so the crowd is
    // gone before the mesh reference is released.
    ~CrowdState() { dtFreeCrowd(crowd); }
};

namespace {

Vec3 v3(const float* p) {
    return {p[0], p[1], p[2]};
}

float offsetOf(const NavMeshAgent& a) {
    return a.baseOffset * a.transform().lossyScale().y;
}

// Rebuilt from the component's public fields in each update, which is how edits take effect
// without setters. Negative speeds count as 0, and radius and height are kept above zero.
dtCrowdAgentParams paramsOf(const NavMeshAgent& a, void* user) {
    dtCrowdAgentParams p{};
    p.radius = std::max(a.radius, 0.01f);
    p.height = std::max(a.height, 0.01f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    // A stopped agent stays in the crowd with a top speed of 0, so it keeps its path and others
    // still avoid it.
    p.maxSpeed = a.isStopped ? 0.0f : std::max(a.speed, 0.0f);
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = a.avoidOthers ? 2.0f : 0.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (a.avoidOthers)
        p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    // Selects the avoidance settings that ensureCrowd adjusts at index 0.
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    p.userData = user;
    return p;
}

// The two ranges are left out because they follow from the radius, and the other members do not
// change for a slot. A new field in paramsOf that can vary must be added here, or edits to it are
// not passed on.
bool sameParams(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b) {
    return a.radius == b.radius && a.height == b.height && a.maxAcceleration == b.maxAcceleration &&
           a.maxSpeed == b.maxSpeed && a.separationWeight == b.separationWeight &&
           a.updateFlags == b.updateFlags;
}

// nearest polygon to p, searching wider when nothing is close
bool nearestOnMesh(const NavMesh& mesh, const dtQueryFilter& filter, Vec3 p, const float* ext,
                   dtPolyRef& ref, float* out) {
    // Set to 0 first, so that a failed search also counts as finding nothing.
    ref = 0;
    mesh.query()->findNearestPoly(&p.x, ext, &filter, &ref, out);
    return ref != 0;
}

} // namespace

NavigationSystem::NavigationSystem() : state_(std::make_unique<CrowdState>()) {}

NavigationSystem::~NavigationSystem() {
    // Components may outlive the system. With a null slot their later calls find no system.
    for (auto& s : state_->agents)
        s->agent->slot_ = nullptr;
}

NavigationSystem* NavigationSystem::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->subsystem<NavigationSystem>() : nullptr;
}

NavigationSystem* NavigationSystem::ownerOf(const AgentSlot* slot) {
    return slot ? slot->system : nullptr;
}

const std::shared_ptr<NavMesh>& NavigationSystem::navMesh() const {
    return state_->mesh;
}
size_t NavigationSystem::agentCount() const {
    return state_->agents.size();
}

// Slots survive with crowdIndex -1, which makes the next update place them again. The old indices
// mean nothing in a new crowd.
static void dropCrowd(CrowdState& st) {
    dtFreeCrowd(st.crowd);
    st.crowd = nullptr;
    st.capacity = 0;
    for (auto& s : st.agents)
        s->crowdIndex = -1;
}

void NavigationSystem::setNavMesh(std::shared_ptr<NavMesh> mesh) {
    auto& st = *state_;
    if (mesh == st.mesh)
        return;
    // The old crowd refers to the old mesh, so it has to go before the mesh is replaced.
    dropCrowd(st);
    st.mesh = std::move(mesh);
    for (auto& s : st.agents) {
        // Forgets earlier failures, so an agent that found no ground on the old mesh is tried on
        // the new one without having to move.
        s->failedVersion = ~0ull;
        s->warnedOffMesh = false;
        s->targetDirty = s->agent->hasDestination();
    }
}

// (Re)creates the crowd when it is missing, full or made for smaller agents; agents already
// walking are put back where they stood, heading where they were heading.
static bool ensureCrowd(CrowdState& st, int needAgents, float needRadius) {
    if (!st.mesh)
        return false;
    if (st.crowd && needAgents <= st.capacity && needRadius <= st.maxRadius)
        return true;
    struct Kept {
        AgentSlot* slot;
        Vec3 pos, vel;
    };
    // Positions and velocities are copied out now, because dropCrowd frees the agents they are
    // read from.
    std::vector<Kept> kept;
    if (st.crowd)
        for (auto& s : st.agents)
            if (s->crowdIndex >= 0) {
                const dtCrowdAgent* ag = st.crowd->getAgent(s->crowdIndex);
                kept.push_back({s.get(), v3(ag->npos), v3(ag->vel)});
            }
    dropCrowd(st);
    // Doubling keeps rebuilds rare: 100 agents give a capacity of 128, and the next rebuild for
    // lack of room comes at 129.
    int capacity = 64;
    while (capacity < needAgents)
        capacity *= 2;
    // Includes the previous maximum, so a rebuild for more agents does not shrink the radius
    // limit. dropCrowd leaves maxRadius alone for this reason.
    float radius = std::max({needRadius, st.maxRadius, 0.5f});
    st.crowd = dtAllocCrowd();
    if (!st.crowd || !st.crowd->init(capacity, radius, st.mesh->detourMesh())) {
        Log::info("Navigation: the agent crowd could not be set up");
        dtFreeCrowd(st.crowd);
        st.crowd = nullptr;
        return false;
    }
    dtObstacleAvoidanceParams oa = *st.crowd->getObstacleAvoidanceParams(0);
    oa.velBias = 0.5f;
    oa.adaptiveDivs = 5;
    oa.adaptiveRings = 2;
    oa.adaptiveDepth = 1;
    st.crowd->setObstacleAvoidanceParams(0, &oa);
    st.capacity = capacity;
    st.maxRadius = radius;
    for (const Kept& k : kept) {
        dtCrowdAgentParams p = paramsOf(*k.slot->agent, k.slot);
        k.slot->crowdIndex = st.crowd->addAgent(&k.pos.x, &p);
        k.slot->applied = p;
        if (k.slot->crowdIndex >= 0) {
            // addAgent starts an agent at rest, so the saved velocity is put back to avoid a
            // visible halt. The path is lost with the old crowd, and the target is therefore
            // marked to be requested again.
            dtVcopy(st.crowd->getEditableAgent(k.slot->crowdIndex)->vel, &k.vel.x);
            k.slot->targetDirty = k.slot->agent->hasDestination();
        }
    }
    return true;
}

void NavigationSystem::addAgent(NavMeshAgent& a) {
    // An agent with a slot is skipped, so adoptExisting can pass over agents that onEnable has
    // already registered.
    if (a.slot_)
        return;
    auto slot = std::make_unique<AgentSlot>();
    slot->system = this;
    slot->agent = &a;
    slot->index = state_->agents.size();
    slot->targetDirty = a.hasDestination();
    a.slot_ = slot.get();
    state_->agents.push_back(std::move(slot));
}

void NavigationSystem::removeAgent(NavMeshAgent& a) {
    AgentSlot* s = a.slot_;
    if (!s)
        return;
    auto& st = *state_;
    // Done while the slot still exists, since the crowd agent's user data points to it.
    if (st.crowd && s->crowdIndex >= 0)
        st.crowd->removeAgent(s->crowdIndex);
    a.slot_ = nullptr;
    size_t i = s->index;
    // The last slot fills the gap: removing index 1 of 4 moves slot 3 to 1 and rewrites its index.
    // The order of agents is therefore not stable.
    if (i + 1 != st.agents.size()) {
        std::swap(st.agents[i], st.agents.back());
        st.agents[i]->index = i;
    }
    st.agents.pop_back();
}

// Catches agents that were enabled before this system existed. Runs once, at the first update.
void NavigationSystem::adoptExisting() {
    adopted_ = true;
    Engine* e = Engine::tryCurrent();
    if (!e)
        return;
    for (Scene* scene : e->scenes().scenes())
        for (auto& obj : scene->objects())
            if (!obj->isDestroyed() && obj->activeInHierarchy())
                for (NavMeshAgent* a : obj->getComponents<NavMeshAgent>())
                    if (a->isActiveAndEnabled())
                        addAgent(*a);
}

// Puts the agent on the mesh at the point nearest to where its object stands.
static bool place(CrowdState& st, AgentSlot& s) {
    NavMeshAgent& a = *s.agent;
    // The object stands offsetOf above the mesh, so the offset comes off before searching.
    Vec3 p = a.transform().position() - Vec3{0, offsetOf(a), 0};
    // Half sizes that grow with the agent: radius 0.5 and height 2 search 3 units sideways and 4
    // up and down.
    float ext[3] = {2 + 2 * a.radius, 2 + a.height, 2 + 2 * a.radius};
    dtPolyRef ref;
    float nearest[3];
    if (!nearestOnMesh(*st.mesh, st.filter, p, ext, ref, nearest)) {
        // Keeps the log to one line until the agent has been placed or the mesh changes.
        if (!s.warnedOffMesh)
            Log::info("NavMeshAgent on \"" + a.gameObject().name() +
                      "\" is not close enough to the navigation mesh");
        s.warnedOffMesh = true;
        return false;
    }
    // Counts all registered agents, not just the placed ones, so one rebuild makes room for those
    // still waiting.
    if (!ensureCrowd(st, static_cast<int>(st.agents.size()), a.radius))
        return false;
    dtCrowdAgentParams params = paramsOf(a, &s);
    s.crowdIndex = st.crowd->addAgent(nearest, &params);
    s.applied = params;
    s.warnedOffMesh = false;
    s.targetDirty = a.hasDestination();
    return s.crowdIndex >= 0;
}

// Moves a placed agent to where code put its object.
static void teleport(CrowdState& st, AgentSlot& s) {
    NavMeshAgent& a = *s.agent;
    dtCrowdAgent* ag = st.crowd->getEditableAgent(s.crowdIndex);
    Vec3 p = a.transform().position() - Vec3{0, offsetOf(a), 0};
    // With updatePosition on, an object that was merely turned still matches the agent's position,
    // so its path is kept.
    if (distance(p, v3(ag->npos)) < 1e-4f)
        return;
    float ext[3] = {2 + 2 * a.radius, 2 + a.height, 2 + 2 * a.radius};
    dtPolyRef ref;
    float nearest[3];
    if (!nearestOnMesh(*st.mesh, st.filter, p, ext, ref, nearest))
        return;
    // The corridor becomes the single polygon under the new point. Nearby walls, neighbours and
    // corners were worked out for the old place, so they are cleared as well.
    ag->corridor.reset(ref, nearest);
    ag->boundary.reset();
    ag->partial = false;
    ag->topologyOptTime = 0;
    ag->targetReplanTime = 0;
    ag->nneis = 0;
    ag->ncorners = 0;
    dtVcopy(ag->npos, nearest);
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    // The old route no longer starts here, so the destination is requested again.
    s.targetDirty = a.hasDestination();
}

// Turns the component's destination into a polygon and a point for the crowd. The agent must
// already be placed.
static void pushTarget(CrowdState& st, AgentSlot& s) {
    s.targetDirty = false;
    NavMeshAgent& a = *s.agent;
    Vec3 target = a.destination();
    float nearExt[3] = {2, 4, 2};
    float farExt[3] = {1e4f, 1e4f, 1e4f};
    dtPolyRef ref;
    float pt[3];
    // The small box is tried first because it is cheap. The wide one, 10,000 units each way, looks
    // at far more polygons and is needed just for targets well off the mesh.
    if (!nearestOnMesh(*st.mesh, st.filter, target, nearExt, ref, pt) &&
        !nearestOnMesh(*st.mesh, st.filter, target, farExt, ref, pt))
        return;
    dtCrowdAgent* ag = st.crowd->getEditableAgent(s.crowdIndex);
    // The last test matters after a teleport or a partial path: the target polygon is unchanged,
    // but the corridor does not reach it, so a real request is needed.
    if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->targetRef == ref &&
        ag->corridor.getLastPoly() == ref) {
        // same end polygon: slide the end of the current path instead of planning anew
        ag->corridor.moveTargetPosition(pt, st.mesh->query(), &st.filter);
        // The corridor may have held the point back at a polygon edge, so its own end is stored
        // rather than pt.
        dtVcopy(ag->targetPos, ag->corridor.getTarget());
        return;
    }
    st.crowd->requestMoveTarget(s.crowdIndex, ref, pt);
}

void NavigationSystem::update(float dt) {
    auto& st = *state_;
    if (!adopted_)
        adoptExisting();
    if (!st.mesh || st.agents.empty() || dt <= 0)
        return;
    for (auto& sp : st.agents) {
        AgentSlot& s = *sp;
        const Transform& t = s.agent->transform();
        if (s.crowdIndex < 0) {
            // The object has not moved since placing it failed, so the mesh search is not repeated
            // each frame.
            if (s.failedVersion == t.version())
                continue;
            if (!place(st, s)) {
                s.failedVersion = t.version();
                continue;
            }
        } else if (t.version() != s.version) {
            // The version differs from the one stored after the last update, so something else
            // changed the transform.
            teleport(st, s);
        }
        s.version = t.version();
    }
    if (!st.crowd)
        return;
    for (auto& sp : st.agents) {
        AgentSlot& s = *sp;
        if (s.crowdIndex < 0)
            continue;
        NavMeshAgent& a = *s.agent;
        dtCrowdAgentParams p = paramsOf(a, &s);
        // Arrival is done by setting the top speed to 0. With a stopping distance of 2 the agent
        // brakes at 1.5 units left; a new destination makes the path pending, and the normal speed
        // comes back.
        if (a.stoppingDistance > 0 && a.hasDestination() && !pathPending(a) &&
            remainingDistance(a) <= a.stoppingDistance)
            p.maxSpeed = 0;
        if (!sameParams(p, s.applied)) {
            if (p.radius > st.maxRadius) {
                // The crowd was built for smaller agents, so it is rebuilt before the new radius
                // is applied. This changes crowdIndex, which is why it is checked again. Agents
                // earlier in the loop have their targets requested in the next update.
                ensureCrowd(st, st.capacity, p.radius);
                if (s.crowdIndex < 0)
                    continue;
            }
            st.crowd->updateAgentParameters(s.crowdIndex, &p);
            s.applied = p;
        }
        if (s.targetDirty)
            pushTarget(st, s);
    }
    st.crowd->update(dt, nullptr);

    for (auto& sp : st.agents) {
        AgentSlot& s = *sp;
        if (s.crowdIndex < 0)
            continue;
        NavMeshAgent& a = *s.agent;
        const dtCrowdAgent* ag = st.crowd->getAgent(s.crowdIndex);
        Transform& t = a.transform();
        Vec3 pos = t.position();
        Quat rot = t.rotation();
        if (a.updatePosition)
            pos = v3(ag->npos) + Vec3{0, offsetOf(a), 0};
        // Height is dropped so that agents stay upright on slopes. Below 0.001 units per second
        // there is no clear direction, and the rotation is kept.
        Vec3 flat{ag->vel[0], 0, ag->vel[2]};
        if (a.updateRotation && flat.length() > 1e-3f) {
            Quat facing = Quat::lookRotation(flat, Vec3::up());
            // Turns by at most angularSpeed * dt: 120 degrees per second over 0.05 seconds is 6
            // degrees.
            rot = rotateTowards(rot, facing, a.angularSpeed * dt);
        }
        if (!(pos == t.position()) || !(rot == t.rotation()))
            t.setPositionAndRotation(pos, rot);
        // Remembers the system's own write, which the next update would otherwise take for a move
        // made by code.
        s.version = t.version();
    }
}

// ---- agent state ----------------------------------------------------------------------------

static const dtCrowdAgent* crowdAgent(const CrowdState& st, const NavMeshAgent& a) {
    if (!a.slot() || !st.crowd || a.slot()->crowdIndex < 0)
        return nullptr;
    return st.crowd->getAgent(a.slot()->crowdIndex);
}

bool NavigationSystem::requestDestination(NavMeshAgent& a) {
    if (!a.slot_ || !state_->mesh)
        return false;
    // Requests made between two updates collapse into one, and the last destination wins.
    a.slot_->targetDirty = true;
    return true;
}

void NavigationSystem::resetPath(NavMeshAgent& a) {
    if (!a.slot_)
        return;
    // Cleared even for an agent not yet placed, because pushTarget does not check whether a
    // destination is still wanted.
    a.slot_->targetDirty = false;
    if (crowdAgent(*state_, a))
        state_->crowd->resetMoveTarget(a.slot_->crowdIndex);
}

Vec3 NavigationSystem::agentVelocity(const NavMeshAgent& a) const {
    const dtCrowdAgent* ag = crowdAgent(*state_, a);
    return ag ? v3(ag->vel) : Vec3{};
}

Vec3 NavigationSystem::agentDesiredVelocity(const NavMeshAgent& a) const {
    const dtCrowdAgent* ag = crowdAgent(*state_, a);
    return ag ? v3(ag->dvel) : Vec3{};
}

void NavigationSystem::setAgentVelocity(NavMeshAgent& a, Vec3 v) {
    if (!crowdAgent(*state_, a))
        return;
    dtCrowdAgent* ag = state_->crowd->getEditableAgent(a.slot_->crowdIndex);
    // Current, adjusted and desired velocity are set together, so the getters agree until the next
    // update works them out anew.
    dtVcopy(ag->vel, &v.x);
    dtVcopy(ag->nvel, &v.x);
    dtVcopy(ag->dvel, &v.x);
}

bool NavigationSystem::pathPending(const NavMeshAgent& a) const {
    if (!a.slot_)
        return false;
    // Counts from the moment of the request, before the crowd has heard of it.
    if (a.slot_->targetDirty)
        return true;
    const dtCrowdAgent* ag = crowdAgent(*state_, a);
    if (!ag)
        return false;
    return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH || ag->targetReplan;
}

bool NavigationSystem::hasPath(const NavMeshAgent& a) const {
    const dtCrowdAgent* ag = crowdAgent(*state_, a);
    return ag && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0;
}

// Adds up the stretches from the agent through its known corners. Corners 3 and then 4 units apart
// with the target 5 units past the last give 12.
float NavigationSystem::remainingDistance(const NavMeshAgent& a) const {
    if (!a.hasDestination())
        return 0;
    const dtCrowdAgent* ag = crowdAgent(*state_, a);
    if (!ag || pathPending(a) || ag->targetState != DT_CROWDAGENT_TARGET_VALID)
        return std::numeric_limits<float>::infinity();
    Vec3 at = v3(ag->npos);
    float d = 0;
    for (int i = 0; i < ag->ncorners; ++i) {
        Vec3 c = v3(&ag->cornerVerts[3 * i]);
        d += distance(at, c);
        at = c;
    }
    // The crowd keeps just the next few corners. When the last is not the end of the path, the
    // rest is taken as a straight line, so the result can be too short on a winding route.
    if (ag->ncorners == 0 || !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
        d += distance(at, v3(ag->corridor.getTarget()));
    return d;
}

bool NavigationSystem::onMesh(const NavMeshAgent& a) const {
    return crowdAgent(*state_, a);
}

bool NavigationSystem::warp(NavMeshAgent& a, Vec3 p) {
    if (!a.slot_ || !state_->mesh)
        return false;
    // place and teleport subtract the offset again, so both search at p itself. With an offset of
    // 1 and p at height 0 the object goes to height 1.
    a.transform().setPosition(p + Vec3{0, offsetOf(a), 0});
    AgentSlot& s = *a.slot_;
    if (s.crowdIndex < 0) {
        if (!place(*state_, s))
            return false;
        // Marks the move as handled, so the next update does not teleport the agent again.
        s.version = a.transform().version();
        return true;
    }
    teleport(*state_, s);
    s.version = a.transform().version();
    return true;
}

Vec3 NavigationSystem::meshPosition(const NavMeshAgent& a) const {
    const dtCrowdAgent* ag = crowdAgent(*state_, a);
    // Without a crowd agent this is the point below the object, which need not lie on the mesh.
    return ag ? v3(ag->npos) : a.transform().position() - Vec3{0, offsetOf(a), 0};
}

} // namespace bv
