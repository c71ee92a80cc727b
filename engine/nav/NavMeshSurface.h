#pragma once
// Bakes the navigation mesh of a scene from the solid colliders in its object's hierarchy (mesh
// and box colliders: the ground and what stands on it) and hands it to the NavigationSystem.
// With `bakedFile` set (a path under the asset folder) the mesh is read from that file instead;
// when the file cannot be used the surface bakes and says so in the log.
// The bake runs on start, after every object of the scene exists.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/nav/NavMeshBuildSettings.h"

namespace bv {

class NavMesh;

class NavMeshSurface : public Component {
public:
    NavMeshBuildSettings settings;
    std::string bakedFile;

    void start() override;
    void onEnable() override;
    void onDisable() override;

    // Bakes now from the hierarchy's colliders; false (with a log line) when nothing walkable.
    bool bake();
    const std::shared_ptr<NavMesh>& navMesh() const { return mesh_; }

    // world-space triangles of the solid colliders under this object
    void collectGeometry(std::vector<Vec3>& vertices, std::vector<uint32_t>& indices) const;

private:
    std::shared_ptr<NavMesh> mesh_;
};

} // namespace bv
