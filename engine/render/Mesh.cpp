/*
 * Keeps mesh geometry on the CPU and mirrors it into one GL vertex array with a vertex and an
 * index buffer. The setters and builders write the CPU arrays and mark the mesh dirty; bindForDraw
 * repacks and uploads them at the next draw, so several edits in a row cost one upload. Positions
 * have to be set first, because indices are checked against them and setPositions drops arrays
 * that no longer fit. GL names count only for the context generation that made them; after a
 * context change the objects are built anew from the CPU arrays.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/model/ModelData.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlFunctions.h"

namespace bv {
namespace {

// One interleaved vertex as it lies in the vertex buffer. bindForDraw describes these fields to GL
// through offsetof, as attributes 0 to 3 in this order, so a change here needs a matching change
// there and in the shaders' inputs.
struct GpuVertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint8_t color[4];
};
// 12 + 12 + 8 + 4 bytes without padding; this size is also the stride given to GL.
static_assert(sizeof(GpuVertex) == 36);

// Clamping comes first because converting an out-of-range float to uint8_t is undefined. Adding
// 0.5 makes the truncating cast round: 0.5 gives 127.5 + 0.5 = 128.
uint8_t byteOf(float v) {
    return static_cast<uint8_t>(clamp01(v) * 255.0f + 0.5f);
}

// Adds the quad bl, tl, tr, br (seen from outside) as two clockwise triangles.
void addQuad(std::vector<uint32_t>& idx, uint32_t bl, uint32_t tl, uint32_t tr, uint32_t br) {
    // Both triangles share the bl-tr diagonal and run the same way round, so they face the same
    // side.
    idx.insert(idx.end(), {bl, tl, tr, bl, tr, br});
}

} // namespace

// A mesh may outlive the GL context: releaseGpu then makes no GL delete calls.
Mesh::~Mesh() {
    releaseGpu();
}

void Mesh::setPositions(std::vector<Vec3> positions) {
    positions_ = std::move(positions);
    if (normals_.size() != positions_.size())
        normals_.clear();
    if (uvs_.size() != positions_.size())
        uvs_.clear();
    if (colors_.size() != positions_.size())
        colors_.clear();
    // Indices survive a change of vertex count as long as they stay in range. Going from 4
    // vertices to 3 drops a list that uses index 3. The submeshes go with it, as they are ranges
    // into that list.
    if (!validIndices(indices_)) {
        indices_.clear();
        submeshes_.clear();
    }
    recalculateBounds();
    changed();
}

// The length is not checked: bindForDraw gives vertices past the end an up normal and ignores
// surplus entries.
void Mesh::setNormals(std::vector<Vec3> normals) {
    normals_ = std::move(normals);
    changed();
}
void Mesh::setUVs(std::vector<Vec2> uvs) {
    uvs_ = std::move(uvs);
    changed();
}
void Mesh::setColors(std::vector<Color> colors) {
    colors_ = std::move(colors);
    changed();
}

bool Mesh::validIndices(const std::vector<uint32_t>& indices) const {
    // An empty list passes, so a submesh may hold no triangles.
    if (indices.size() % 3 != 0)
        return false;
    for (uint32_t i : indices)
        if (i >= positions_.size())
            return false;
    return true;
}

bool Mesh::setIndices(std::vector<uint32_t> indices) {
    return setSubmeshes({std::move(indices)});
}

bool Mesh::setSubmeshes(std::vector<std::vector<uint32_t>> lists) {
    // The lists are checked before anything is changed, so a refused call leaves the old triangles
    // in place.
    for (const auto& l : lists) {
        if (!validIndices(l)) {
            Log::info("Mesh \"" + name + "\": indices are not triangles of its " +
                      std::to_string(positions_.size()) + " vertices");
            return false;
        }
    }
    indices_.clear();
    submeshes_.clear();
    for (auto& l : lists) {
        // The start is the index count before this list is appended: lists of 6 and 3 indices give
        // {0, 6} and {6, 3}.
        submeshes_.push_back(
            {static_cast<uint32_t>(indices_.size()), static_cast<uint32_t>(l.size())});
        indices_.insert(indices_.end(), l.begin(), l.end());
    }
    changed();
    return true;
}

// Sums the face normals around each vertex and normalizes the result. The cross product is left
// unnormalized; its length is twice the triangle's area, so large triangles weigh more. Triangles
// that share a vertex are smoothed together, while separate vertices at one position keep a hard
// edge.
void Mesh::recalculateNormals() {
    std::vector<Vec3> n(positions_.size());
    // Written as i + 2 < size because size - 2 would wrap around for an empty list.
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        uint32_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
        Vec3 face = cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
        n[a] += face, n[b] += face, n[c] += face;
    }
    for (Vec3& v : n) {
        v = v.normalized();
        // A vertex used by no triangle, or whose face normals cancel out, has no direction of its
        // own.
        if (v.sqrLength() == 0)
            v = Vec3::up();
    }
    normals_ = std::move(n);
    changed();
}

void Mesh::recalculateBounds() {
    if (positions_.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from a real vertex rather than zero keeps the origin out of the box: x values of 5
    // to 7 give 5 to 7, not 0 to 7.
    Vec3 lo = positions_[0], hi = positions_[0];
    for (const Vec3& p : positions_) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    bounds_ = Bounds::fromMinMax(lo, hi);
}

// Positions go in first so that the index check has vertices to test against. Normals and uvs are
// taken only when there is one per position. If the indices are refused, the mesh keeps its
// vertices but bindForDraw returns false for it.
std::shared_ptr<Mesh> Mesh::fromData(const MeshData& data) {
    auto mesh = std::make_shared<Mesh>();
    std::vector<Vec3> pos, nrm;
    std::vector<Vec2> uv;
    pos.reserve(data.positions.size());
    for (auto& p : data.positions)
        pos.push_back({p[0], p[1], p[2]});
    mesh->setPositions(std::move(pos));
    if (data.normals.size() == data.positions.size()) {
        for (auto& n : data.normals)
            nrm.push_back({n[0], n[1], n[2]});
        mesh->setNormals(std::move(nrm));
    }
    if (data.uvs.size() == data.positions.size()) {
        for (auto& t : data.uvs)
            uv.push_back({t[0], t[1]});
        mesh->setUVs(std::move(uv));
    }
    mesh->setIndices(data.indices);
    // This has to follow setIndices, since the normals are computed from the triangles.
    if (mesh->normals().empty())
        mesh->recalculateNormals();
    return mesh;
}

// Each face gets four vertices of its own, 24 in all, because the faces meeting at a corner need
// different normals and uvs there.
std::shared_ptr<Mesh> Mesh::cube(float size) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Cube";
    float h = size * 0.5f;
    std::vector<Vec3> pos, nrm;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    const Vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (Vec3 n : normals) {
        // v is the face's up direction. On the top and bottom faces world up is parallel to the
        // normal and the cross product below would be zero, so Z is used instead.
        Vec3 v = std::abs(n.y) > 0.5f ? Vec3{0, 0, n.y > 0 ? 1.0f : -1.0f} : Vec3::up();
        Vec3 u = cross(n, v); // right, seen from outside
        auto base = static_cast<uint32_t>(pos.size());
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (auto& c : corners) {
            // For the -Z face at size 1, u is +X and v is +Y, so corner (-1, -1) lands at (-0.5,
            // -0.5, -0.5).
            pos.push_back((n + u * c[0] + v * c[1]) * h);
            nrm.push_back(n);
            uv.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
        }
        addQuad(idx, base, base + 1, base + 2, base + 3);
    }
    mesh->setPositions(std::move(pos));
    mesh->setNormals(std::move(nrm));
    mesh->setUVs(std::move(uv));
    mesh->setIndices(std::move(idx));
    return mesh;
}

std::shared_ptr<Mesh> Mesh::quad(float width, float height) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Quad";
    float w = width * 0.5f, h = height * 0.5f;
    // Order is bottom-left, top-left, top-right, bottom-right. The first triangle's edges (0, 2h,
    // 0) and (2w, 2h, 0) have a cross product along -Z, which agrees with the normals.
    mesh->setPositions({{-w, -h, 0}, {-w, h, 0}, {w, h, 0}, {w, -h, 0}});
    mesh->setNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    mesh->setUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    mesh->setIndices({0, 1, 2, 0, 2, 3});
    return mesh;
}

std::shared_ptr<Mesh> Mesh::plane(float width, float depth, int cells) {
    // At least one cell, as the loop below divides by this number.
    cells = std::max(1, cells);
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Plane";
    std::vector<Vec3> pos, nrm;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            float s = float(i) / cells, t = float(j) / cells;
            pos.push_back({(s - 0.5f) * width, 0, (t - 0.5f) * depth});
            nrm.push_back(Vec3::up());
            uv.push_back({s, t});
        }
    // Vertices lie row by row, cells + 1 to a row, and neighbouring cells share them: with 10
    // cells, (2, 1) is 1 * 11 + 2 = 13.
    auto at = [cells](int i, int j) { return static_cast<uint32_t>(j * (cells + 1) + i); };
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i)
            addQuad(idx, at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    mesh->setPositions(std::move(pos));
    mesh->setNormals(std::move(nrm));
    mesh->setUVs(std::move(uv));
    mesh->setIndices(std::move(idx));
    return mesh;
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, int segments, int rings) {
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Sphere";
    std::vector<Vec3> pos, nrm;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    // Rows run from the south pole to the north pole. A pole is a whole row of vertices at
    // practically one point, differing in u, so one triangle of each quad touching it collapses to
    // no area.
    for (int r = 0; r <= rings; ++r) {
        float lat = -Pi / 2 + Pi * r / rings;
        // The last column repeats the first one's positions with u = 1. Sharing the vertices
        // instead would make u run backwards from nearly 1 to 0 across the final strip.
        for (int s = 0; s <= segments; ++s) {
            float lon = 2 * Pi * s / segments;
            // longitude runs toward -X so that u grows to the right seen from outside
            Vec3 n{-std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
            pos.push_back(n * radius);
            nrm.push_back(n);
            uv.push_back({float(s) / segments, float(r) / rings});
        }
    }
    auto at = [segments](int s, int r) { return static_cast<uint32_t>(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
            addQuad(idx, at(s, r), at(s, r + 1), at(s + 1, r + 1), at(s + 1, r));
    mesh->setPositions(std::move(pos));
    mesh->setNormals(std::move(nrm));
    mesh->setUVs(std::move(uv));
    mesh->setIndices(std::move(idx));
    return mesh;
}

void Mesh::releaseGpu() {
    // Names from another generation are not deleted, because the same numbers may belong to other
    // objects in the current context.
    if (gpuGeneration_ == GlContext::generation() && GlContext::alive()) {
        if (vao_)
            gl::DeleteVertexArrays(1, &vao_);
        if (vbo_)
            gl::DeleteBuffers(1, &vbo_);
        if (ibo_)
            gl::DeleteBuffers(1, &ibo_);
    }
    vao_ = vbo_ = ibo_ = 0;
    gpuGeneration_ = 0;
    // The CPU arrays are untouched, so the next bindForDraw can create and fill the objects again.
    gpuDirty_ = true;
}

bool Mesh::bindForDraw() {
    if (indices_.empty() || !GlContext::alive())
        return false;
    // The names belong to another context: they are forgotten without a delete, and the full
    // upload below is forced.
    if (gpuGeneration_ != GlContext::generation()) {
        vao_ = vbo_ = ibo_ = 0;
        gpuDirty_ = true;
    }
    // The vertex array remembers the attribute layout and the index buffer, so binding it is
    // enough when nothing changed.
    if (!gpuDirty_) {
        gl::BindVertexArray(vao_);
        return true;
    }
    if (!vao_) {
        gl::GenVertexArrays(1, &vao_);
        gl::GenBuffers(1, &vbo_);
        gl::GenBuffers(1, &ibo_);
        gpuGeneration_ = GlContext::generation();
    }
    // A change to any one array repacks all vertices, as the attributes are interleaved.
    std::vector<GpuVertex> verts(positions_.size());
    for (size_t i = 0; i < verts.size(); ++i) {
        GpuVertex& v = verts[i];
        // Relies on Vec3 beginning with x, y and z as three adjacent floats.
        std::memcpy(v.position, &positions_[i], sizeof v.position);
        Vec3 n = i < normals_.size() ? normals_[i] : Vec3::up();
        v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
        Vec2 t = i < uvs_.size() ? uvs_[i] : Vec2{};
        v.uv[0] = t.x, v.uv[1] = t.y;
        Color c = i < colors_.size() ? colors_[i] : Color::white();
        v.color[0] = byteOf(c.r), v.color[1] = byteOf(c.g), v.color[2] = byteOf(c.b),
        v.color[3] = byteOf(c.a);
    }
    // The vertex array has to be bound before the index buffer, whose binding is recorded in it.
    gl::BindVertexArray(vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(GpuVertex)),
                   verts.data(), GL_STATIC_DRAW);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(indices_.size() * sizeof(uint32_t)), indices_.data(),
                   GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    gl::EnableVertexAttribArray(0);
    // Takes its data from the buffer bound to GL_ARRAY_BUFFER at this moment, so vbo_ must still
    // be bound.
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(GpuVertex, position)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
    gl::EnableVertexAttribArray(3);
    // GL_TRUE maps bytes 0 to 255 onto 0.0 to 1.0 in the shader.
    gl::VertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<void*>(offsetof(GpuVertex, color)));
    gpuDirty_ = false;
    return true;
}

} // namespace bv
