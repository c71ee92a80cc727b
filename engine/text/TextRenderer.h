#pragma once
// Draws a layout into an RGBA buffer on the CPU (previews, tests, software fallbacks); the GL UI
// draws the same quads from the atlas pages instead.

#include <cstdint>

namespace bv {

struct TextLayout;
class GlyphAtlas;

// Blends the layout's glyphs (their color times the atlas coverage, "over" onto straight
// alpha) into `pixels`, `width` x `height` RGBA8 rows of `stride` bytes, top row first; the
// label's top-left corner lands at (originX, originY). Pixels outside the buffer are skipped.
void renderTextToRgba(const TextLayout& layout, const GlyphAtlas& atlas, std::uint8_t* pixels,
                      int width, int height, int stride, int originX, int originY);

} // namespace bv
