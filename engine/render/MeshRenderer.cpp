/*
 * Decides which material each slot of a renderer draws with: the shared one in `materials` or a
 * private instance in `own_`. An instance remembers the shared material it was set up for and
 * counts only while that one is still in the slot, so assigning to `materials` directly retires it
 * without further calls.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace bv {
// The first call copies the shared material; later calls return the same copy until the slot's
// material changes.
std::shared_ptr<Material> MeshRenderer::material(size_t index) {
    if (index >= materials.size() || !materials[index])
        return nullptr;
    if (own_.size() < materials.size())
        own_.resize(materials.size());
    Own& o = own_[index];
    if (!o.instance || o.source != materials[index]) {
        o.source = materials[index];
        o.instance = std::make_shared<Material>(*materials[index]);
        o.instance->name = materials[index]->name + " (Instance)";
    }
    return o.instance;
}

std::shared_ptr<Material> MeshRenderer::sharedMaterial(size_t index) const {
    return index < materials.size() ? materials[index] : nullptr;
}

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> m, size_t index) {
    if (materials.size() <= index)
        materials.resize(index + 1);
    materials[index] = std::move(m);
    // Drops the private instance even when the same shared material is set again.
    if (index < own_.size())
        own_[index] = {};
}

void MeshRenderer::setMaterial(std::shared_ptr<Material> m, size_t index) {
    if (materials.size() <= index)
        materials.resize(index + 1);
    // An empty slot takes m as its shared material too, since drawMaterial looks for instances
    // only in slots that exist and match their source.
    if (!materials[index])
        materials[index] = m;
    if (own_.size() < materials.size())
        own_.resize(materials.size());
    // m itself becomes the instance, without a copy; a null m leaves the slot drawing its shared
    // material.
    own_[index] = {materials[index], std::move(m)};
}

bool MeshRenderer::hasOwnMaterial(size_t index) const {
    return index < own_.size() && index < materials.size() && own_[index].instance &&
           own_[index].source == materials[index];
}

Material* MeshRenderer::drawMaterial(size_t index) const {
    if (index >= materials.size())
        return nullptr;
    if (hasOwnMaterial(index))
        return own_[index].instance.get();
    return materials[index].get();
}

Bounds MeshRenderer::worldBounds() const {
    if (!mesh)
        return {transform().position(), {}};
    return mesh->bounds().transformed(transform().localToWorldMatrix());
}

} // namespace bv
