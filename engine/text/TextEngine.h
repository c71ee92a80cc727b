#pragma once
// The text service the UI holds: the system fonts, one glyph atlas and the layouter.
// Construction finds and opens the fonts (a missing family is logged and skipped).

#include "engine/text/FontLibrary.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"
#include "engine/text/TextLayouter.h"

#include <string_view>

namespace bv {

class TextEngine {
public:
    struct Options {
        bool systemFonts = true; // false: start empty, add faces through fonts()
        int atlasPageSize = 1024;
    };

    TextEngine() : TextEngine(Options{}) {}
    explicit TextEngine(const Options& options);

    FontLibrary& fonts() { return fonts_; }
    GlyphAtlas& atlas() { return atlas_; }

    TextLayout layout(std::string_view text, const TextStyle& style) {
        return layouter_.layout(text, style);
    }
    TextLayout measure(std::string_view text, const TextStyle& style) {
        return layouter_.measure(text, style);
    }

private:
    FontLibrary fonts_;
    GlyphAtlas atlas_;
    TextLayouter layouter_;
};

} // namespace bv
