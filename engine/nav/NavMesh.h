#pragma once
// A navigation mesh baked with Recast from ground triangles (world space), queried with Detour.
// Baking fails (null, one log line) when no triangle is walkable. A baked mesh can be written to
// a file and read back; a file that is missing, truncated or altered is refused with a log line.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/nav/NavMeshBuildSettings.h"
#include "engine/render/Bounds.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace bv {

class NavMesh {
public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    static std::shared_ptr<NavMesh> build(const std::vector<Vec3>& vertices,
                                          const std::vector<uint32_t>& indices,
                                          const NavMeshBuildSettings& settings = {});
    static std::shared_ptr<NavMesh> load(const std::string& path);
    bool save(const std::string& path) const;

    // nearest point on the mesh within maxDistance of p (each axis)
    bool samplePosition(Vec3 p, float maxDistance, Vec3& onMesh) const;
    // corners of the straight path from `from` to the reachable point nearest `to`;
    // false when either end is off the mesh
    bool calculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const;

    const NavMeshBuildSettings& settings() const { return settings_; }
    const Bounds& bounds() const { return bounds_; }
    int polygonCount() const;

    dtNavMesh* detourMesh() const { return mesh_; }
    dtNavMeshQuery* query() const { return query_; }

private:
    NavMesh() = default;
    static std::shared_ptr<NavMesh> fromData(unsigned char* data, int size,
                                             const NavMeshBuildSettings& settings);
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::vector<unsigned char> data_; // copy of the tile, for saving
    NavMeshBuildSettings settings_;
    Bounds bounds_;
};

} // namespace bv
