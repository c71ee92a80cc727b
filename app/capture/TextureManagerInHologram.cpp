/*
 * Puts saved colorings on the hologram's materials one frame after start, once no save is pending,
 * and takes them off again on destruction. Each texture it replaces is kept in `replaced_` with
 * its material's index, and onDestroy() works from that list.
 */
#include "app/capture/TextureManagerInHologram.h"

#include <algorithm>

#include "app/capture/ColoringLoader.h"
#include "app/capture/ColoringSaver.h"
#include "app/capture/TextureManager.h"
#include "content/dinos/DinoContent.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

namespace brimvale {

void TextureManagerInHologram::start() {
    startRoutine(WaitStart());
}

bv::Routine TextureManagerInHologram::WaitStart() {
    co_await bv::NextFrame{};
    // a capture made just before the scene opened may still be on its way to its file: the
    // frames go on meanwhile
    if (!ColoringSaver::written())
        co_await bv::WaitUntil{[] { return ColoringSaver::written(); }};
    // The count is capped by the number of materials, so the unchecked indexing in the callback
    // stays in range: with 8 materials only indexes 0 to 7 are asked for.
    ColoringLoader::loadTextures(
        ColoringLoader::ownedDinos(
            static_cast<int>(std::min<size_t>(materials.size(), DinoSpeciesCount))),
        [&](int i, std::shared_ptr<bv::Texture2D>&& tex, std::vector<uint8_t>&& bytes) {
            imageData = std::move(bytes);
            uploadColoringTexture(*tex);
            if (auto& m = materials[size_t(i)]) {
                // Must come before the assignment below, or the original texture would be lost.
                replaced_.emplace_back(size_t(i), m->mainTexture);
                m->mainTexture = std::move(tex);
            }
        });
}

// The materials are shared, so without this their other holders would keep showing the colorings.
void TextureManagerInHologram::onDestroy() {
    for (auto& [i, texture] : replaced_)
        if (i < materials.size() && materials[i])
            materials[i]->mainTexture = std::move(texture);
    replaced_.clear();
}

void TextureManagerInHologram::InitMaterialsColor() {
    for (auto& m : materials)
        if (m)
            m->color = color;
}

} // namespace brimvale
