#pragma once
// Rasterised glyphs packed into 8-bit alpha pages (shelf packing). Pages have a fixed size, so
// the UV rects handed out stay valid; when a page is full a new one starts. Each page keeps a
// dirty rect so the renderer uploads only what changed, and only when it draws.

#include "engine/text/FontFace.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace bv {

struct AtlasGlyph {
    int page = -1;    // -1: no ink (a space), nothing to draw
    int x = 0, y = 0; // top-left pixel in the page
    int width = 0, height = 0;
    int left = 0, top = 0; // bitmap offset from the pen, top counted upwards
};

struct AtlasRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // x1, y1 exclusive; empty when x0 >= x1
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

class GlyphAtlas {
public:
    explicit GlyphAtlas(int pageSize = 1024);

    // The glyph of `face` at `pixelSize`, rasterised and packed on first use.
    const AtlasGlyph& glyph(FontFace& face, int faceId, std::uint32_t glyphId, int pixelSize);

    int pageSize() const { return pageSize_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    const std::uint8_t* pagePixels(int page) const; // pageSize x pageSize, rows top to bottom
    bool isDirty(int page) const;
    AtlasRect dirtyRect(int page) const;
    // The renderer calls this after uploading the page.
    void markClean(int page);
    // Counts every change (a glyph added); a renderer can compare it instead of polling pages.
    std::uint64_t generation() const { return generation_; }

    int glyphCount() const { return static_cast<int>(glyphs_.size()); }
    // Drops every glyph and page; layouts made before become invalid.
    void clear();

private:
    struct Shelf {
        int y = 0, height = 0, nextX = 0;
    };
    struct Page {
        std::vector<std::uint8_t> pixels;
        std::vector<Shelf> shelves;
        int nextShelfY = 0;
        AtlasRect dirty;
    };

    bool place(Page& page, int width, int height, int& x, int& y);
    static std::uint64_t key(int faceId, std::uint32_t glyphId, int pixelSize);

    int pageSize_;
    std::vector<Page> pages_;
    std::unordered_map<std::uint64_t, AtlasGlyph> glyphs_;
    std::uint64_t generation_ = 0;
};

} // namespace bv
