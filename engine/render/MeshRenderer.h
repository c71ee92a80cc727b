#pragma once
// Draws a mesh with one material per submesh while its object is active and it is enabled.
//
// Shared and own materials: `materials` holds the shared materials (as the scene sets them).
// material() gives this renderer its OWN copy of the first one, made on first call and kept;
// from then on the renderer draws with that copy, so changing it changes this renderer only,
// while sharedMaterial() still returns the shared one (changing it changes every other user).
// Replacing an entry of `materials` (or setSharedMaterial) drops the copy for that slot.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/InstanceList.h"
#include "engine/render/Bounds.h"

namespace bv {

class Material;
class Mesh;

class MeshRenderer : public Component {
public:
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials; // shared, one per submesh

    // This renderer's own instance of slot `index` (null when the slot is empty).
    std::shared_ptr<Material> material(size_t index = 0);
    std::shared_ptr<Material> sharedMaterial(size_t index = 0) const;
    void setSharedMaterial(std::shared_ptr<Material> m, size_t index = 0);
    // Makes `m` this renderer's own material for the slot (no copy is made).
    void setMaterial(std::shared_ptr<Material> m, size_t index = 0);
    bool hasOwnMaterial(size_t index = 0) const;

    // What the slot is drawn with: the own instance if it still belongs to the shared entry.
    Material* drawMaterial(size_t index) const;

    Bounds worldBounds() const;

    static const std::vector<MeshRenderer*>& all() { return InstanceList<MeshRenderer>::all(); }

private:
    struct Own {
        std::shared_ptr<Material> source; // the shared material it was made for
        std::shared_ptr<Material> instance;
    };
    std::vector<Own> own_;
    InstanceList<MeshRenderer>::Entry listed_{this}; // in all() for its whole life
};

} // namespace bv
