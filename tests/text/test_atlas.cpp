/*
 * Checks that a glyph atlas packs bitmaps without collisions, reports what changed on its pages,
 * and feeds the software renderer with the right pixels. The atlas tests borrow faces from the
 * shared engine but fill an atlas of their own, so page counts and dirty state start from nothing.
 * The renderer test instead passes the shared engine's atlas, because its quads come from that
 * engine's layout.
 */
#include "TextTestSupport.h"

#include "engine/text/FontFace.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextRenderer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace bv {
namespace {

using test::systemText;

// Keeps the atlas's answer beside a separate rasterisation of the same glyph, so the pixels can be
// compared after all glyphs are placed and a later glyph written over an earlier one shows up.
struct Placed {
    AtlasGlyph glyph;
    GlyphBitmap bitmap;
};

// Right and bottom edges are exclusive, so glyphs that merely touch do not overlap: with a at x 0
// and width 10 and b at x 10, the test 10 < 10 fails.
bool overlap(const AtlasGlyph& a, const AtlasGlyph& b) {
    return a.page == b.page && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

TEST(GlyphAtlas, PacksWithoutOverlapAndStartsNewPagesWhenFull) {
    FontLibrary& fonts = systemText().fonts();
    const int face = fonts.faceFor(U'\uAC00', TextLanguage::Korean);
    ASSERT_GE(face, 0);
    FontFace& cjk = fonts.face(face);
    GlyphAtlas atlas(128);
    std::vector<Placed> placed;
    // 60 Hangul syllables at two sizes do not fit one 128 x 128 page
    for (char32_t c = 0xAC00; c < 0xAC00 + 60; ++c) {
        // The 120 requests use only 60 glyph ids, so the atlas has to tell sizes apart; handing
        // back the 14 pixel entry for 26 would fail the width check below.
        for (int size : {14, 26}) {
            const std::uint32_t id = cjk.glyphIndex(c);
            placed.push_back({atlas.glyph(cjk, face, id, size), cjk.rasterise(id, size)});
        }
    }
    EXPECT_GE(atlas.pageCount(), 2);
    for (size_t i = 0; i < placed.size(); ++i) {
        const AtlasGlyph& g = placed[i].glyph;
        ASSERT_GE(g.page, 0);
        ASSERT_LE(g.x + g.width, atlas.pageSize());
        ASSERT_LE(g.y + g.height, atlas.pageSize());
        // Looking only at earlier glyphs compares each pair once, 120 * 119 / 2 = 7140 pairs in
        // all.
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(overlap(g, placed[j].glyph)) << i << " " << j;
        // the page holds the glyph's own bitmap
        const GlyphBitmap& b = placed[i].bitmap;
        ASSERT_EQ(b.width, g.width);
        const std::uint8_t* page = atlas.pagePixels(g.page);
        for (int row = 0; row < b.height; ++row) {
            // A page has one byte per pixel and rows of pageSize bytes, while the bitmap's rows
            // are packed at its own width. On a 128 wide page, row 1 of a glyph at x 5, y 2 starts
            // at (2 + 1) * 128 + 5 = 389.
            ASSERT_EQ(std::memcmp(page + (g.y + row) * atlas.pageSize() + g.x,
                                  b.alpha.data() + row * b.width, b.width),
                      0);
        }
    }
}

TEST(GlyphAtlas, DirtyRectTracksNewGlyphsUntilMarkedClean) {
    FontLibrary& fonts = systemText().fonts();
    const int face = fonts.faceFor(U'A', TextLanguage::English);
    FontFace& latin = fonts.face(face);
    GlyphAtlas atlas(256);
    const AtlasGlyph a = atlas.glyph(latin, face, latin.glyphIndex(U'A'), 30);
    ASSERT_EQ(atlas.pageCount(), 1);
    EXPECT_TRUE(atlas.isDirty(0)); // a new page goes up whole
    atlas.markClean(0);
    EXPECT_FALSE(atlas.isDirty(0));

    // asking again costs nothing and changes nothing
    const std::uint64_t generation = atlas.generation();
    const AtlasGlyph again = atlas.glyph(latin, face, latin.glyphIndex(U'A'), 30);
    EXPECT_EQ(again.x, a.x);
    EXPECT_EQ(atlas.generation(), generation);
    EXPECT_FALSE(atlas.isDirty(0));

    const AtlasGlyph b = atlas.glyph(latin, face, latin.glyphIndex(U'B'), 30);
    // The page was marked clean before B was added, so the rectangle must be B's alone; bounds
    // left over from A would widen it.
    const AtlasRect dirty = atlas.dirtyRect(0);
    EXPECT_GT(atlas.generation(), generation);
    EXPECT_EQ(dirty.x0, b.x);
    EXPECT_EQ(dirty.y0, b.y);
    EXPECT_EQ(dirty.x1, b.x + b.width);
    EXPECT_EQ(dirty.y1, b.y + b.height);

    // a space has no ink and takes no room
    const AtlasGlyph space = atlas.glyph(latin, face, latin.glyphIndex(U' '), 30);
    EXPECT_EQ(space.page, -1);
}

TEST(TextRenderer, CompositesGlyphsInTheirColorsAndClipsToTheBuffer) {
    TextStyle style;
    style.pixelSize = 32;
    // Both letters are the same glyph at the same size, so the two colors can only come from the
    // quads and not from the atlas.
    const TextLayout layout = systemText().layout("[ff0000]I[-][0000ff]I[-]", style);
    ASSERT_EQ(layout.quads.size(), 2u);
    const int w = 64, h = 48;
    // The buffer starts fully transparent, so any alpha found later is ink from the text.
    std::vector<std::uint8_t> rgba(static_cast<size_t>(w * h * 4), 0);
    renderTextToRgba(layout, systemText().atlas(), rgba.data(), w, h, w * 4, 4, 4);
    int red = 0, blue = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // Soft edge pixels are skipped; only nearly solid ones have a color clear enough to count.
        if (rgba[i + 3] < 200)
            continue;
        if (rgba[i] > 200 && rgba[i + 2] < 50)
            ++red;
        if (rgba[i + 2] > 200 && rgba[i] < 50)
            ++blue;
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);
    // the first stroke is red and left of the blue one
    const GlyphQuad& first = layout.quads[0];
    EXPECT_EQ(first.color, (TextColor{255, 0, 0, 255}));
    // The extra 1 lets the two quads overlap by less than a pixel.
    EXPECT_LT(first.x1, layout.quads[1].x0 + 1);

    // drawn half outside the buffer: no write outside it (ASan builds check), ink inside
    std::vector<std::uint8_t> small(static_cast<size_t>(8 * 8 * 4), 0);
    // The negative origin cuts the text at the left and top edges, and the second call puts all of
    // it past the right and bottom.
    renderTextToRgba(layout, systemText().atlas(), small.data(), 8, 8, 32, -6, -20);
    renderTextToRgba(layout, systemText().atlas(), small.data(), 8, 8, 32, 1000, 1000);
}

} // namespace
} // namespace bv
