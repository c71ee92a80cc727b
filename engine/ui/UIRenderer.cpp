/*
 * Draws the interface in layers: scene text first, then the laid-out elements, then playing videos
 * on top. It also keeps texture copies of the text engine's glyph pages. Text asks atlasPage for
 * them while drawing, which creates missing ones on demand, and syncAtlas copies later changes
 * once the drawing calls are done.
 */
#include "engine/ui/UIRenderer.h"

#include <utility>
#include <vector>

#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/Texture2D.h"
#include "engine/text/TextEngine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextMesh.h"
#include "engine/ui/UI.h"
#include "engine/ui/UILayout.h"
#include "engine/ui/VideoPlayer.h"

namespace bv {

UIRenderer::UIRenderer() = default;
UIRenderer::~UIRenderer() = default;

// Returns a texture owned by pages_; it stays valid until a replaced text engine makes a later
// call drop the pages.
Texture* UIRenderer::atlasPage(int page) {
    if (textGeneration_ != UI::textGeneration()) {
        // These textures hold the previous engine's glyphs, and page numbers start over with the
        // new one.
        pages_.clear();
        textGeneration_ = UI::textGeneration();
    }
    GlyphAtlas& atlas = UI::text().atlas();
    if (page < 0 || page >= atlas.pageCount())
        return nullptr;
    // Creates each page up to the requested one, so an index in pages_ matches the atlas's page
    // number.
    while (static_cast<int>(pages_.size()) <= page) {
        const int size = atlas.pageSize();
        auto t = std::make_unique<Texture2D>(size, size, TextureFormat::Alpha8, false);
        t->name = "text atlas page " + std::to_string(pages_.size());
        t->setWrapMode(TextureWrapMode::Clamp);
        t->setFilterMode(FilterMode::Bilinear);
        pages_.push_back(std::move(t));
        // a new texture starts empty, so the whole page is copied at the next sync
        atlas.markClean(static_cast<int>(pages_.size()) - 1);
        const std::uint8_t* src = atlas.pagePixels(static_cast<int>(pages_.size()) - 1);
        auto dst = pages_.back()->rawPixels();
        std::memcpy(dst.data(), src, dst.size());
        pages_.back()->apply(false);
    }
    return pages_[page].get();
}

void UIRenderer::syncAtlas() {
    // The pages still belong to the old engine; copying the new atlas into them would mix the two.
    // The next atlasPage call rebuilds them.
    if (textGeneration_ != UI::textGeneration())
        return; // nothing drawn with this engine yet
    GlyphAtlas& atlas = UI::text().atlas();
    const int size = atlas.pageSize();
    // Visits only pages that already have a texture; others get their full contents when first
    // requested.
    for (int p = 0; p < static_cast<int>(pages_.size()) && p < atlas.pageCount(); ++p) {
        if (!atlas.isDirty(p))
            continue;
        const AtlasRect dirty = atlas.dirtyRect(p);
        auto dst = pages_[p]->rawPixels();
        // the texture keeps the atlas's row order; labels sample with the atlas's own v
        const size_t rowBytes = static_cast<size_t>(size);
        const std::uint8_t* src = atlas.pagePixels(p);
        // Copies full rows between y0 and y1, ignoring the horizontal extent. A row takes size
        // bytes because Alpha8 uses one byte per pixel.
        for (int y = dirty.y0; y < dirty.y1; ++y)
            std::memcpy(dst.data() + y * rowBytes, src + y * rowBytes, rowBytes);
        pages_[p]->apply(false);
        atlas.markClean(p);
    }
}

void UIRenderer::draw(SpriteBatch& batch, const UILayout& layout, int screenWidth,
                      int screenHeight) {
    for (TextMesh* t : TextMesh::all())
        if (t->isActiveAndEnabled())
            t->draw(batch, *this);
    const auto& elements = layout.elements();
    // graphics that go under their parent, by the parent's index
    std::vector<std::vector<std::pair<Graphic*, int>>> behind;
    // Collected beforehand because a parent precedes its children in the list, so its turn would
    // come before theirs were seen. The table stays empty, and unallocated, when no graphic needs
    // it.
    for (int i = 0; i < static_cast<int>(elements.size()); ++i)
        for (Graphic* g : elements[size_t(i)].object->getComponents<Graphic>())
            if (g->behindParent && elements[size_t(i)].parent >= 0) {
                if (behind.empty())
                    behind.resize(elements.size());
                behind[size_t(elements[size_t(i)].parent)].emplace_back(g, i);
            }
    for (size_t i = 0; i < elements.size(); ++i) {
        const UIElement& e = elements[i];
        // Drawn just before the parent's own graphics, but with the child's element, so position
        // and size are the child's.
        if (!behind.empty())
            for (auto [g, child] : behind[i])
                if (g->enabled())
                    g->draw(batch, *this, elements[size_t(child)]);
        // A behindParent graphic on a root canvas has nothing to go under, so it is drawn here
        // normally.
        for (Graphic* g : e.object->getComponents<Graphic>())
            if (g->enabled() && !(g->behindParent && e.parent >= 0))
                g->draw(batch, *this, e);
    }
    for (VideoPlayer* v : VideoPlayer::playing())
        v->draw(batch, screenWidth, screenHeight);
    // Must follow the drawing above, since drawing text can run a layout and leave pages dirty.
    syncAtlas();
}

} // namespace bv
