#pragma once
// Draws the interface into a sprite batch: the text meshes of the 3D scene, then the canvases'
// elements in layout order, then a playing full-screen video over everything. Holds the GPU
// copies of the text engine's glyph atlas pages and uploads the pages that changed after the
// labels have laid out (before the batch is flushed). Internal to engine/ui.

#include <cstdint>
#include <memory>
#include <vector>

namespace bv {

class SpriteBatch;
class Texture;
class Texture2D;
class UILayout;

class UIRenderer {
public:
    UIRenderer();
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    void draw(SpriteBatch& batch, const UILayout& layout, int screenWidth, int screenHeight);

    // The texture of a page of the shared text engine's atlas (null past the last page).
    Texture* atlasPage(int page);
    // Copies the pages that changed into their textures.
    void syncAtlas();

private:
    std::vector<std::unique_ptr<Texture2D>> pages_;
    unsigned textGeneration_ = 0;
};

} // namespace bv
