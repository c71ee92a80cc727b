/*
 * Gathers the triangles of the solid colliders below its object, bakes them into a NavMesh or
 * loads one from a file, and passes it to the current NavigationSystem. start obtains the mesh
 * once, after which onEnable and onDisable put it in use and take it out again.
 */
#include "engine/nav/NavMeshSurface.h"

#include "engine/core/AssetMounts.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"

namespace bv {

void NavMeshSurface::collectGeometry(std::vector<Vec3>& vertices,
                                     std::vector<uint32_t>& indices) const {
    for (MeshCollider* m : gameObject().getComponentsInChildren<MeshCollider>()) {
        if (m->isTrigger || !m->enabled() || !m->hasMesh())
            continue;
        const Mat4& world = m->transform().localToWorldMatrix();
        // Indices count from 0 within a collider, so they are shifted by the vertices already
        // collected: with 8 present, index 2 becomes 10.
        auto base = static_cast<uint32_t>(vertices.size());
        for (Vec3 v : m->vertices())
            vertices.push_back(world.transformPoint(v));
        for (uint32_t i : m->indices())
            indices.push_back(base + i);
    }
    for (BoxCollider* b : gameObject().getComponentsInChildren<BoxCollider>()) {
        if (b->isTrigger || !b->enabled())
            continue;
        const Mat4& world = b->transform().localToWorldMatrix();
        Vec3 lo = b->center - b->size * 0.5f, hi = b->center + b->size * 0.5f;
        auto base = static_cast<uint32_t>(vertices.size());
        // The bits of i choose the corner: 1 for x, 2 for y, 4 for z. Corner 5 is 1 + 4, so high
        // x, low y, high z. The face table below relies on this numbering.
        for (int i = 0; i < 8; ++i)
            vertices.push_back(world.transformPoint(
                {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}));
        static const uint32_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                           2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        for (uint32_t f : faces)
            indices.push_back(base + f);
    }
}

bool NavMeshSurface::bake() {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    collectGeometry(vertices, indices);
    if (indices.empty()) {
        Log::info("NavMeshSurface on \"" + gameObject().name() + "\" found no ground to bake");
        return false;
    }
    mesh_ = NavMesh::build(vertices, indices, settings);
    if (!mesh_)
        return false;
    // A disabled surface keeps the mesh to itself, and onEnable hands it over later.
    if (isActiveAndEnabled())
        if (NavigationSystem* ns = NavigationSystem::current())
            ns->setNavMesh(mesh_);
    return true;
}

void NavMeshSurface::start() {
    // bake may have been called before start, and its result is kept.
    if (mesh_)
        return;
    if (!bakedFile.empty()) {
        // an opened bundle's copy first, as for every asset
        std::string path = AssetMounts::find(bakedFile);
        if (path.empty())
            path = Paths::join(Paths::assetDir(), bakedFile);
        mesh_ = NavMesh::load(path);
        if (mesh_) {
            if (NavigationSystem* ns = NavigationSystem::current())
                ns->setNavMesh(mesh_);
            return;
        }
        Log::info("NavMeshSurface on \"" + gameObject().name() + "\" bakes instead");
    }
    bake();
}

void NavMeshSurface::onEnable() {
    // On the first enable there is usually no mesh yet; start supplies it.
    if (!mesh_)
        return;
    if (NavigationSystem* ns = NavigationSystem::current())
        ns->setNavMesh(mesh_);
}

void NavMeshSurface::onDisable() {
    NavigationSystem* ns = NavigationSystem::current();
    // Clears the system's mesh only while it is this one, so a mesh set by another surface stays
    // in use.
    if (ns && mesh_ && ns->navMesh() == mesh_)
        ns->setNavMesh(nullptr);
}

} // namespace bv
