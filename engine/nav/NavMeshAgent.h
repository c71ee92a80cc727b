#pragma once
// Moves its object along the navigation mesh toward a destination, steering around other
// agents, and turns it toward the direction of travel. The NavigationSystem moves every agent
// once per frame, after the components' update.
//
// The object stands `baseOffset` (times its scale) above the mesh surface; changing it raises or
// lowers the drawn object at once. Moving the object's transform from code puts the agent there
// (on the nearest point of the mesh). An agent that is not near the mesh stays where it is and
// says so once in the log.

#include <limits>

#include "engine/core/Component.h"

namespace bv {

struct AgentSlot;

class NavMeshAgent : public Component {
public:
    ~NavMeshAgent() override;

    // Read every frame; changes take effect at once.
    float speed = 3.5f;       // top speed, units per second
    float acceleration = 8;   // units per second squared
    float angularSpeed = 120; // degrees per second when turning toward the travel
    float stoppingDistance = 0;
    float radius = 0.5f;
    float height = 2;
    float baseOffset = 0; // height of the object above the mesh surface
    bool isStopped = false;
    bool updatePosition = true;
    bool updateRotation = true;
    bool avoidOthers = true;

    // A point off the mesh sends the agent to the reachable point nearest to it. Calling it every
    // frame with the same point costs next to nothing. False when the agent is not on a mesh.
    bool setDestination(Vec3 target);
    Vec3 destination() const { return destination_; }
    bool hasDestination() const { return hasDestination_; }
    void resetPath();

    Vec3 velocity() const;
    // Setting zero stops the agent at once; it then speeds up again toward its destination.
    void setVelocity(Vec3 v);
    Vec3 desiredVelocity() const;

    // Along the path's corners to the destination; infinity while no path is known.
    float remainingDistance() const;
    bool hasPath() const;
    bool pathPending() const;
    bool isOnNavMesh() const;
    // Places the agent on the mesh at the nearest point to p; false when there is none.
    bool warp(Vec3 p);
    // where the agent stands on the mesh (the object is baseOffset above it)
    Vec3 nextPosition() const;

    void onEnable() override;
    void onDisable() override;

    AgentSlot* slot() const { return slot_; }

private:
    friend class NavigationSystem;
    AgentSlot* slot_ = nullptr;
    Vec3 destination_{};
    bool hasDestination_ = false;
};

} // namespace bv
