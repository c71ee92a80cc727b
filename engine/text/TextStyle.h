#pragma once
// How a label's text is laid out: size, wrapping width, alignment, language and base color.

#include "engine/text/TextLanguage.h"

#include <cstdint>

namespace bv {

struct TextColor {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(const TextColor&, const TextColor&) = default;
};

enum class TextAlign {
    Left,
    Center,
    Right,
    Natural, // left for left-to-right paragraphs, right for right-to-left ones
};

enum class TextDirection {
    Auto, // right-to-left for Arabic, otherwise from the first strong character
    LeftToRight,
    RightToLeft,
};

struct TextStyle {
    int pixelSize = 24; // em size in pixels, clamped to 1..512
    float maxWidth = 0; // wrap lines wider than this; 0 or less: no wrapping
    TextAlign align = TextAlign::Left;
    TextLanguage language = TextLanguage::Unspecified;
    TextDirection direction = TextDirection::Auto;
    TextColor color;       // color outside any "[rrggbb]" tag; its alpha applies to tags too
    bool colorTags = true; // false: "[rrggbb]" and "[-]" are shown as written
    float lineSpacing = 0; // extra pixels between lines
};

} // namespace bv
