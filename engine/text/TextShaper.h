#pragma once
// Shapes one paragraph (text between hard line breaks): bidi levels with FriBidi, runs of one
// level, script and face, each shaped with HarfBuzz. Glyphs of a run come in visual order
// (right to left runs reversed), with cluster = index of their first character.

#include "engine/text/TextStyle.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace bv {

class FontLibrary;

struct ShapedGlyph {
    std::uint32_t glyph = 0;
    std::uint32_t cluster = 0;                   // character index in the paragraph
    float advance = 0, xOffset = 0, yOffset = 0; // pixels; yOffset counted upwards
};

struct ShapedRun {
    int begin = 0, end = 0; // character range in the paragraph
    int level = 0;          // bidi embedding level, odd = right to left
    int face = -1;          // -1: no face has these characters
    std::vector<ShapedGlyph> glyphs;
};

struct ShapedParagraph {
    std::vector<ShapedRun> runs; // logical order
    bool rightToLeft = false;
    int missingGlyphs = 0;
};

class TextShaper {
public:
    static ShapedParagraph shape(FontLibrary& fonts, std::u32string_view chars,
                                 TextLanguage language, TextDirection direction, int pixelSize);
};

} // namespace bv
