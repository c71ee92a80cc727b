#pragma once
// The result of laying out a label: positioned glyph quads and line metrics.
//
// Coordinates are pixels relative to the label's top-left corner, x to the right and y DOWN
// (the UI flips to its bottom-left screen origin). Lines are aligned within the block of width
// `width` (the widest line); a UI label wider than that offsets the block by its own alignment.

#include "engine/text/TextStyle.h"

#include <cstdint>
#include <vector>

namespace bv {

struct GlyphQuad {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // pixel rect, (x0, y0) the top-left
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0; // normalised rect in the atlas page, v0 the top row
    int page = -1;                        // atlas page; -1 when the layout was only measured
    TextColor color;
    std::uint32_t glyph = 0;  // glyph id in its face
    int face = -1;            // face id in the FontLibrary
    std::uint32_t source = 0; // byte offset in the input text of the character this glyph draws
};

struct TextLine {
    float x = 0;                                  // where the line's pen starts, after alignment
    float baseline = 0;                           // y of the baseline
    float width = 0;                              // advance width without trailing spaces
    int quadBegin = 0, quadEnd = 0;               // quads of this line, left to right
    std::uint32_t sourceBegin = 0, sourceEnd = 0; // byte range of the input text
    bool rightToLeft = false;                     // paragraph direction
};

struct TextLayout {
    std::vector<GlyphQuad> quads;
    std::vector<TextLine> lines;
    float width = 0;       // widest line
    float height = 0;      // lines x lineHeight, less the spacing after the last line
    float lineHeight = 0;  // baseline to baseline
    float ascent = 0;      // top of a line to its baseline
    int missingGlyphs = 0; // characters no loaded font could draw (left blank)
};

} // namespace bv
