#pragma once
// Triangles with per-vertex positions, normals, texture coordinates and optional colors, split
// into submeshes (one material each). Front faces are wound clockwise seen from outside: the
// triangle (a, b, c) faces along cross(b - a, c - a) in the engine's left-handed frame.
// Changes are uploaded to the GPU at the next draw.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Bounds.h"

namespace bv {

struct MeshData;

struct SubMesh {
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
};

class Mesh {
public:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::string name;

    const std::vector<Vec3>& positions() const { return positions_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    const std::vector<Vec2>& uvs() const { return uvs_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<SubMesh>& submeshes() const { return submeshes_; }
    size_t vertexCount() const { return positions_.size(); }

    // Setting positions keeps the other arrays only when they still match in length.
    void setPositions(std::vector<Vec3> positions);
    void setNormals(std::vector<Vec3> normals);
    void setUVs(std::vector<Vec2> uvs);
    void setColors(std::vector<Color> colors);
    // One submesh holding every index. Indices past the vertices are refused (log line).
    bool setIndices(std::vector<uint32_t> indices);
    // Several submeshes, consecutive in the index list.
    bool setSubmeshes(std::vector<std::vector<uint32_t>> lists);

    void recalculateNormals();
    void recalculateBounds();
    const Bounds& bounds() const { return bounds_; } // in the mesh's own space

    // From a model node's mesh (the model reader's conventions are the engine's).
    static std::shared_ptr<Mesh> fromData(const MeshData& data);

    // Builders, centred on the origin.
    static std::shared_ptr<Mesh> cube(float size = 1);
    // In the XY plane, facing -Z (toward a camera looking along +Z), uv (0,0) at bottom-left.
    static std::shared_ptr<Mesh> quad(float width = 1, float height = 1);
    // In the XZ plane, facing +Y, `cells` squares a side; uv (0,0) at the -X,-Z corner.
    static std::shared_ptr<Mesh> plane(float width = 10, float depth = 10, int cells = 10);
    static std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24, int rings = 16);

    // GPU side, for the renderer: binds the vertex array, uploading first when changed.
    // False when there is nothing to draw or no renderer.
    bool bindForDraw();
    void releaseGpu();

private:
    bool validIndices(const std::vector<uint32_t>& indices) const;
    void changed() { gpuDirty_ = true; }

    std::vector<Vec3> positions_, normals_;
    std::vector<Vec2> uvs_;
    std::vector<Color> colors_;
    std::vector<uint32_t> indices_;
    std::vector<SubMesh> submeshes_;
    Bounds bounds_;
    bool gpuDirty_ = true;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    unsigned long long gpuGeneration_ = 0;
};

} // namespace bv
