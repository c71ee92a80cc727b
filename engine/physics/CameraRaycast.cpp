/*
 * Connects physics to rendering: a screen point becomes a camera ray for Physics::raycast, and
 * MeshCollider receives a provider that hands over the positions and indices of the object's
 * MeshRenderer.
 */
#include "engine/physics/CameraRaycast.h"

#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace bv {

bool CameraRaycast::raycast(const Camera& camera, Vec2 screenPoint, RaycastHit& hit,
                            float maxDistance, unsigned layerMask) {
    return Physics::raycast(camera.screenPointToRay(screenPoint), hit, maxDistance, layerMask);
}

void CameraRaycast::installMeshProvider() {
    MeshCollider::setMeshProvider(
        [](GameObject& obj, std::vector<Vec3>& vertices, std::vector<uint32_t>& indices) {
            auto* r = obj.getComponent<MeshRenderer>();
            // On false, MeshCollider::awake() skips setMesh and the collider stays without
            // triangles.
            if (!r || !r->mesh || r->mesh->indices().empty())
                return false;
            vertices = r->mesh->positions();
            indices = r->mesh->indices();
            return true;
        });
}

} // namespace bv
