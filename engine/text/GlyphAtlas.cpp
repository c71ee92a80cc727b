/*
 * Rasterises glyphs on first request and packs them into square alpha pages, caching where each
 * one went. glyph() looks in the cache, asks the face for a bitmap, lets place() find room on the
 * newest page or a fresh one, then copies the pixels and widens the dirty rect. The renderer reads
 * dirtyRect and pagePixels, uploads, and then calls markClean. Older pages are not searched for
 * free space again.
 */
#include "engine/text/GlyphAtlas.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace bv {
namespace {

// empty pixels around each glyph so bilinear sampling never picks up a neighbour
constexpr int Padding = 1;

} // namespace

GlyphAtlas::GlyphAtlas(int pageSize) : pageSize_(std::max(64, pageSize)) {}

// Face id in the top 16 bits, pixel size in the next 16, glyph id in the low 32. Face 1, size 24,
// glyph 5 gives 0x0001001800000005. Face ids and sizes must fit in 16 bits for keys to stay
// distinct.
std::uint64_t GlyphAtlas::key(int faceId, std::uint32_t glyphId, int pixelSize) {
    return (static_cast<std::uint64_t>(faceId & 0xFFFF) << 48) |
           (static_cast<std::uint64_t>(pixelSize & 0xFFFF) << 32) | glyphId;
}

// The returned reference survives later insertions, since unordered_map does not move its
// elements, but not clear().
const AtlasGlyph& GlyphAtlas::glyph(FontFace& face, int faceId, std::uint32_t glyphId,
                                    int pixelSize) {
    const std::uint64_t k = key(faceId, glyphId, pixelSize);
    if (auto it = glyphs_.find(k); it != glyphs_.end())
        return it->second;

    const GlyphBitmap bitmap = face.rasterise(glyphId, pixelSize);
    AtlasGlyph entry;
    entry.left = bitmap.left;
    entry.top = bitmap.top;
    if (bitmap.width > 0 && bitmap.height > 0) {
        // One padding pixel is added on the right and below; place() supplies the one on the left
        // and above.
        const int w = bitmap.width + Padding;
        const int h = bitmap.height + Padding;
        // An oversized glyph is still cached, with page -1, so it is logged once and not
        // rasterised again until clear(). This test also guarantees that an empty page can take
        // whatever passes it: a 1024 page holds bitmaps up to 1022 pixels a side.
        if (w + Padding > pageSize_ || h + Padding > pageSize_) {
            Log::info("Glyph too large for the text atlas: " + std::to_string(bitmap.width) + "x" +
                      std::to_string(bitmap.height) + " pixels");
        } else {
            int x = 0, y = 0;
            bool placed = !pages_.empty() && place(pages_.back(), w, h, x, y);
            if (!placed) {
                Page page;
                page.pixels.assign(static_cast<size_t>(pageSize_) * pageSize_, 0);
                page.dirty = {0, 0, pageSize_, pageSize_}; // a new page is uploaded whole
                pages_.push_back(std::move(page));
                placed = place(pages_.back(), w, h, x, y);
                assert(placed);
            }
            Page& page = pages_.back();
            // Copied row by row because the bitmap is tightly packed while page rows are pageSize_
            // apart.
            for (int row = 0; row < bitmap.height; ++row) {
                std::memcpy(page.pixels.data() + static_cast<size_t>(y + row) * pageSize_ + x,
                            bitmap.alpha.data() + static_cast<size_t>(row) * bitmap.width,
                            static_cast<size_t>(bitmap.width));
            }
            AtlasRect& d = page.dirty;
            // An empty rect is replaced, not merged, as its zero corner would stretch the union to
            // the page origin.
            if (d.empty()) {
                d = {x, y, x + bitmap.width, y + bitmap.height};
            } else {
                d = {std::min(d.x0, x), std::min(d.y0, y), std::max(d.x1, x + bitmap.width),
                     std::max(d.y1, y + bitmap.height)};
            }
            entry.page = pageCount() - 1;
            entry.x = x;
            entry.y = y;
            entry.width = bitmap.width;
            entry.height = bitmap.height;
        }
    }
    ++generation_;
    return glyphs_.emplace(k, entry).first->second;
}

bool GlyphAtlas::place(Page& page, int width, int height, int& x, int& y) {
    // the lowest shelf that fits without wasting more than a third of its height
    Shelf* best = nullptr;
    // A shelf of height 30 takes heights 20 to 30; 19 is refused because 57 is less than 60. Both
    // heights include the padding.
    for (Shelf& shelf : page.shelves) {
        if (height > shelf.height || height * 3 < shelf.height * 2)
            continue;
        if (shelf.nextX + width > pageSize_)
            continue;
        if (!best || shelf.height < best->height)
            best = &shelf;
    }
    if (!best && page.nextShelfY + Padding + height > pageSize_) {
        // no room for a new shelf: any shelf tall enough will do
        for (Shelf& shelf : page.shelves) {
            if (height <= shelf.height && shelf.nextX + width <= pageSize_) {
                best = &shelf;
                break;
            }
        }
        if (!best)
            return false;
    }
    // Width is not checked here; glyph() has already refused anything wider than a page. On an
    // empty page a 10x20 bitmap arrives as 11x21 and lands at (1, 1), the next on that shelf
    // starts at x 12, and the next shelf at y 23.
    if (!best) {
        page.shelves.push_back(Shelf{page.nextShelfY + Padding, height, Padding});
        page.nextShelfY += Padding + height;
        best = &page.shelves.back();
    }
    x = best->nextX;
    y = best->y;
    best->nextX += width;
    return true;
}

const std::uint8_t* GlyphAtlas::pagePixels(int page) const {
    assert(page >= 0 && page < pageCount());
    return pages_[static_cast<size_t>(page)].pixels.data();
}

bool GlyphAtlas::isDirty(int page) const {
    return !dirtyRect(page).empty();
}

AtlasRect GlyphAtlas::dirtyRect(int page) const {
    assert(page >= 0 && page < pageCount());
    return pages_[static_cast<size_t>(page)].dirty;
}

void GlyphAtlas::markClean(int page) {
    assert(page >= 0 && page < pageCount());
    pages_[static_cast<size_t>(page)].dirty = AtlasRect{};
}

void GlyphAtlas::clear() {
    pages_.clear();
    glyphs_.clear();
    // The counter goes on rising instead of restarting, so a renderer comparing generations
    // notices the clear.
    ++generation_;
}

} // namespace bv
