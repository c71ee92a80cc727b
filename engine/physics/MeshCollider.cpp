/*
 * Stores a cleaned triangle mesh and turns it into a Bullet shape on demand. The mesh arrives
 * through setMesh(), called by code or by awake() with the provider's data; each call raises a
 * revision that shapeParams() reports, which makes the physics system call buildShape() again.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace bv {
namespace {

MeshCollider::MeshProvider& provider() {
    // A function-local static exists from its first use on, whatever order other files initialise
    // in.
    static MeshCollider::MeshProvider p;
    return p;
}

// The triangle data must live as long as the shape that reads it.
struct OwnedMeshShape : btBvhTriangleMeshShape {
    std::unique_ptr<btTriangleMesh> mesh;
    // The base is built before `mesh`, so m.get() is read before the pointer is moved away.
    explicit OwnedMeshShape(std::unique_ptr<btTriangleMesh> m)
        : btBvhTriangleMeshShape(m.get(), true), mesh(std::move(m)) {}
};

} // namespace

void MeshCollider::setMeshProvider(MeshProvider p) {
    provider() = std::move(p);
}

void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
    std::vector<uint32_t> kept;
    kept.reserve(indices.size());
    // Counts indices, not triangles: 8 indices with one bad triple give 2 + 3 = 5, logged as 5 / 3
    // + 1 = 2 triangles.
    size_t dropped = indices.size() % 3;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // The range tests must come first, since the cross product reads the vertices. Its length
        // is twice the triangle's area.
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size() ||
            cross(vertices[b] - vertices[a], vertices[c] - vertices[a]).sqrLength() < 1e-20f) {
            dropped += 3;
            continue;
        }
        kept.insert(kept.end(), {a, b, c});
    }
    if (dropped)
        Log::info("MeshCollider on \"" + gameObject().name() + "\": dropped " +
                  std::to_string(dropped / 3 + (dropped % 3 ? 1 : 0)) +
                  " bad triangles (index out of range or no area)");
    vertices_ = std::move(vertices);
    indices_ = std::move(kept);
    // The box covers all vertices, also those that no kept triangle uses.
    localMin_ = localMax_ = vertices_.empty() ? Vec3{} : vertices_[0];
    for (Vec3 v : vertices_) {
        localMin_ = {std::fmin(localMin_.x, v.x), std::fmin(localMin_.y, v.y),
                     std::fmin(localMin_.z, v.z)};
        localMax_ = {std::fmax(localMax_.x, v.x), std::fmax(localMax_.y, v.y),
                     std::fmax(localMax_.z, v.z)};
    }
    ++revision_;
}

void MeshCollider::awake() {
    if (hasMesh() || !provider())
        return;
    std::vector<Vec3> v;
    std::vector<uint32_t> i;
    if (provider()(gameObject(), v, i))
        setMesh(std::move(v), std::move(i));
}

Bounds MeshCollider::bounds() const {
    return Bounds::fromMinMax(localMin_, localMax_).transformed(transform().localToWorldMatrix());
}

std::unique_ptr<btCollisionShape> MeshCollider::buildShape(Vec3 s) const {
    if (indices_.empty())
        return nullptr;
    // Bullet's triangle mesh shape is meant for objects that do not move dynamically, so a
    // non-kinematic body gets a hull even without `convex`.
    Rigidbody* rb = gameObject().getComponent<Rigidbody>();
    if (convex || (rb && !rb->isKinematic)) {
        auto hull = std::make_unique<btConvexHullShape>();
        for (Vec3 v : vertices_)
            hull->addPoint(toBt(scale(v, s)), false);
        // The points were added without updating the box, so it is computed once here.
        hull->recalcLocalAabb();
        hull->setMargin(0.01f);
        return hull;
    }
    auto mesh = std::make_unique<btTriangleMesh>(true, false);
    for (size_t i = 0; i + 2 < indices_.size(); i += 3)
        mesh->addTriangle(toBt(scale(vertices_[indices_[i]], s)),
                          toBt(scale(vertices_[indices_[i + 1]], s)),
                          toBt(scale(vertices_[indices_[i + 2]], s)), false);
    return std::make_unique<OwnedMeshShape>(std::move(mesh));
}

std::array<float, 8> MeshCollider::shapeParams() const {
    Rigidbody* rb = gameObject().getComponent<Rigidbody>();
    // Must stay the same test as in buildShape(), so that switching isKinematic or `convex`
    // rebuilds the shape.
    bool hull = convex || (rb && !rb->isKinematic);
    return {static_cast<float>(revision_), hull ? 1.0f : 0.0f, 0, 0, 0, 0, 0, 0};
}

} // namespace bv
