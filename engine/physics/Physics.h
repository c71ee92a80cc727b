#pragma once
// Queries against the running engine's physics world. Without a PhysicsSystem nothing is hit.

#include <vector>

#include "engine/physics/PhysicsSystem.h"

namespace bv {

class Physics {
public:
    static constexpr float Infinity = -1; // any negative distance: unlimited

    // First collider along the ray (default layers, triggers included).
    static bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                        unsigned layerMask = DefaultRaycastLayers,
                        QueryTriggers triggers = QueryTriggers::Collide);
    static std::vector<RaycastHit> raycastAll(const Ray& ray, float maxDistance = Infinity,
                                              unsigned layerMask = DefaultRaycastLayers,
                                              QueryTriggers triggers = QueryTriggers::Collide);
    static Vec3 gravity();
    static void setGravity(Vec3 g);
};

} // namespace bv
