/*
 * Forwards an agent component's calls to the NavigationSystem that holds its slot, and keeps the
 * destination itself. Enabling registers the agent and gives it a slot; disabling or destroying it
 * takes the slot away. While there is no slot, the calls fall back to plain answers such as false,
 * zero or the object's own position.
 */
#include "engine/nav/NavMeshAgent.h"

#include <limits>

#include "engine/core/Log.h"
#include "engine/nav/NavigationSystem.h"

namespace bv {

namespace {
NavigationSystem* systemOf(AgentSlot* slot) {
    return NavigationSystem::ownerOf(slot);
}
} // namespace

NavMeshAgent::~NavMeshAgent() {
    // After onDisable the slot is already null, so the agent is not removed twice.
    if (NavigationSystem* ns = systemOf(slot_))
        ns->removeAgent(*this);
}

void NavMeshAgent::onEnable() {
    if (NavigationSystem* ns = NavigationSystem::current())
        ns->addAgent(*this);
}

void NavMeshAgent::onDisable() {
    if (NavigationSystem* ns = systemOf(slot_))
        ns->removeAgent(*this);
}

bool NavMeshAgent::setDestination(Vec3 target) {
    NavigationSystem* ns = systemOf(slot_);
    if (!ns || !ns->navMesh())
        return false;
    // Asking again for a point within 0.0001 units of the current one keeps the running path and
    // triggers no new planning.
    if (hasDestination_ && distance(target, destination_) < 1e-4f)
        return true;
    destination_ = target;
    hasDestination_ = true;
    // This marks the target as changed; the path is planned in the system's next update.
    return ns->requestDestination(*this);
}

void NavMeshAgent::resetPath() {
    hasDestination_ = false;
    if (NavigationSystem* ns = systemOf(slot_))
        ns->resetPath(*this);
}

Vec3 NavMeshAgent::velocity() const {
    NavigationSystem* ns = systemOf(slot_);
    return ns ? ns->agentVelocity(*this) : Vec3{};
}

void NavMeshAgent::setVelocity(Vec3 v) {
    if (NavigationSystem* ns = systemOf(slot_))
        ns->setAgentVelocity(*this, v);
}

Vec3 NavMeshAgent::desiredVelocity() const {
    NavigationSystem* ns = systemOf(slot_);
    return ns ? ns->agentDesiredVelocity(*this) : Vec3{};
}

float NavMeshAgent::remainingDistance() const {
    NavigationSystem* ns = systemOf(slot_);
    if (!hasDestination_)
        return 0;
    // Infinity rather than 0, so a test for arrival does not succeed while the agent has no
    // system.
    return ns ? ns->remainingDistance(*this) : std::numeric_limits<float>::infinity();
}

bool NavMeshAgent::hasPath() const {
    NavigationSystem* ns = systemOf(slot_);
    return ns && hasDestination_ && ns->hasPath(*this);
}

bool NavMeshAgent::pathPending() const {
    NavigationSystem* ns = systemOf(slot_);
    return ns && hasDestination_ && ns->pathPending(*this);
}

bool NavMeshAgent::isOnNavMesh() const {
    NavigationSystem* ns = systemOf(slot_);
    return ns && ns->onMesh(*this);
}

bool NavMeshAgent::warp(Vec3 p) {
    NavigationSystem* ns = systemOf(slot_);
    return ns && ns->warp(*this, p);
}

Vec3 NavMeshAgent::nextPosition() const {
    NavigationSystem* ns = systemOf(slot_);
    return ns ? ns->meshPosition(*this) : transform().position();
}

} // namespace bv
