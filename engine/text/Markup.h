#pragma once
// Turns a label's UTF-8 text into the characters the layout shapes, each with its color and
// the byte it came from.
//
// Color tags: "[rrggbb]" (six hex digits, either case) pushes a color, "[-]" pops back to the
// enclosing one (a "[-]" with nothing to pop is dropped). Anything else in brackets is text.
// Line breaks: "\n", "\r\n" and a lone "\r" each give one break ('\n'); stored texts use a lone
// "\r" as a break, and drawing it would show a missing-glyph box. U+2028, U+2029 and U+0085 are
// breaks too. A tab becomes a space; other control characters are dropped. Bytes that are not
// valid UTF-8 become U+FFFD.

#include "engine/text/TextStyle.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bv {

struct StyledText {
    std::u32string chars;
    std::vector<TextColor> colors;      // one per character
    std::vector<std::uint32_t> sources; // one per character: byte offset in the input
};

class Markup {
public:
    static StyledText parse(std::string_view utf8, TextColor baseColor, bool colorTags = true);
};

} // namespace bv
