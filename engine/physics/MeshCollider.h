#pragma once
// A triangle mesh in the object's local space. Concave meshes serve static and kinematic
// colliders (ground, terrain); on a moving body the mesh is used as its convex hull (set
// `convex`). The mesh comes from code (setMesh) or from a provider installed by the renderer,
// which fills it from the object's mesh when the collider has none of its own.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/physics/Collider.h"

namespace bv {

class MeshCollider : public Collider {
public:
    bool convex = false;

    // Triangles as index triples into vertices. Out-of-range indices and degenerate triangles
    // are dropped with one log line.
    void setMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    bool hasMesh() const { return !indices_.empty(); }

    // Fills a collider without a mesh from its object (set by the rendering module).
    using MeshProvider =
        std::function<bool(GameObject&, std::vector<Vec3>&, std::vector<uint32_t>&)>;
    static void setMeshProvider(MeshProvider provider);

    void awake() override;
    Bounds bounds() const override;
    std::unique_ptr<btCollisionShape> buildShape(Vec3 scale) const override;
    std::array<float, 8> shapeParams() const override;

private:
    std::vector<Vec3> vertices_;
    std::vector<uint32_t> indices_;
    Vec3 localMin_, localMax_;
    unsigned revision_ = 0;
};

} // namespace bv
