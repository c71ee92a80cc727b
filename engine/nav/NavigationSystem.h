#pragma once
// Agents on the active navigation mesh (DetourCrowd). Each frame, after the components' update:
// agents whose transform was moved by code are put there, new destinations are planned, the
// crowd advances, and every agent's object is placed and turned.
// With no mesh set, agents do not move. Agents made before the system was installed join at its
// first update.

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"

namespace bv {

class NavMesh;
class NavMeshAgent;
struct AgentSlot;
struct CrowdState;

class NavigationSystem : public Subsystem {
public:
    NavigationSystem();
    ~NavigationSystem() override;

    static NavigationSystem* current();
    // the system an agent's slot belongs to (null for none)
    static NavigationSystem* ownerOf(const AgentSlot* slot);

    int order() const override { return -50; }
    void update(float dt) override;

    // The mesh agents walk on; null detaches them all.
    void setNavMesh(std::shared_ptr<NavMesh> mesh);
    const std::shared_ptr<NavMesh>& navMesh() const;

    void addAgent(NavMeshAgent& a);
    void removeAgent(NavMeshAgent& a);
    size_t agentCount() const;

    // agent state reached through NavMeshAgent
    bool requestDestination(NavMeshAgent& a);
    void resetPath(NavMeshAgent& a);
    Vec3 agentVelocity(const NavMeshAgent& a) const;
    Vec3 agentDesiredVelocity(const NavMeshAgent& a) const;
    void setAgentVelocity(NavMeshAgent& a, Vec3 v);
    float remainingDistance(const NavMeshAgent& a) const;
    bool hasPath(const NavMeshAgent& a) const;
    bool pathPending(const NavMeshAgent& a) const;
    bool onMesh(const NavMeshAgent& a) const;
    bool warp(NavMeshAgent& a, Vec3 p);
    Vec3 meshPosition(const NavMeshAgent& a) const;

private:
    void adoptExisting();
    std::unique_ptr<CrowdState> state_;
    bool adopted_ = false;
};

} // namespace bv
