#pragma once
// Physics queries that need the renderer: rays from a camera through a screen point, and mesh
// colliders that take their triangles from the object's MeshRenderer. Lives in its own library
// (engine_physics_render) so that physics alone does not pull in rendering.

#include "engine/core/Math.h"
#include "engine/physics/PhysicsSystem.h"

namespace bv {

class Camera;

class CameraRaycast {
public:
    // Casts the camera's ray through a screen pixel (origin bottom-left).
    static bool raycast(const Camera& camera, Vec2 screenPoint, RaycastHit& hit,
                        float maxDistance = -1, unsigned layerMask = DefaultRaycastLayers);
    // From now on a MeshCollider without triangles of its own uses its object's MeshRenderer's.
    static void installMeshProvider();
};

} // namespace bv
