/*
 * Turns UTF-8 text with optional color tags into three parallel arrays: code points, their colors,
 * and the byte offset each came from. parse reads tags first and decodes everything else through
 * decodeUtf8, keeping the open colors on a stack. Line ends are unified to a newline, tabs become
 * spaces, and other control characters are dropped. Malformed input does not stop it.
 */
#include "engine/text/Markup.h"

namespace bv {
namespace {

// Decodes one code point at `pos`, advancing it; malformed input yields U+FFFD for one byte.
char32_t decodeUtf8(std::string_view s, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    // The smallest value that needs this sequence length, used below to refuse overlong forms. C0
    // 80 decodes to 0, under 0x80, so it gives U+FFFD.
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // pos + extra is the index of the last byte needed; testing it first keeps the loop from
    // reading past a truncated end.
    if (pos + extra >= s.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += extra + 1;
    return cp;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "[rrggbb]" at `pos`: the color, or false.
bool colorTagAt(std::string_view s, size_t pos, TextColor& color) {
    if (pos + 8 > s.size() || s[pos] != '[' || s[pos + 7] != ']')
        return false;
    int digits[6];
    for (int i = 0; i < 6; ++i) {
        digits[i] = hexValue(s[pos + 1 + i]);
        if (digits[i] < 0)
            return false;
    }
    // Written only after all six digits have passed, so a failed match leaves the color untouched.
    // "[ff8000]" gives 255, 128, 0.
    color.r = static_cast<std::uint8_t>(digits[0] * 16 + digits[1]);
    color.g = static_cast<std::uint8_t>(digits[2] * 16 + digits[3]);
    color.b = static_cast<std::uint8_t>(digits[4] * 16 + digits[5]);
    return true;
}

} // namespace

StyledText Markup::parse(std::string_view utf8, TextColor baseColor, bool colorTags) {
    StyledText out;
    // The byte count is an upper bound, since each emitted character uses up at least one byte.
    out.chars.reserve(utf8.size());
    out.colors.reserve(utf8.size());
    out.sources.reserve(utf8.size());
    std::vector<TextColor> stack;
    const auto current = [&] { return stack.empty() ? baseColor : stack.back(); };
    const auto emit = [&](char32_t cp, size_t source) {
        out.chars.push_back(cp);
        out.colors.push_back(current());
        out.sources.push_back(static_cast<std::uint32_t>(source));
    };

    size_t pos = 0;
    while (pos < utf8.size()) {
        const size_t start = pos;
        if (colorTags && utf8[pos] == '[') {
            TextColor tagColor;
            if (colorTagAt(utf8, pos, tagColor)) {
                // Tags carry no alpha, so tagged text keeps the opacity of the base color.
                tagColor.a = baseColor.a;
                stack.push_back(tagColor);
                pos += 8;
                continue;
            }
            if (utf8.substr(pos, 3) == "[-]") {
                // A surplus closing tag changes nothing but is still removed from the text.
                // Brackets that form neither tag fall through and are shown as written.
                if (!stack.empty())
                    stack.pop_back();
                pos += 3;
                continue;
            }
        }
        const char32_t cp = decodeUtf8(utf8, pos);
        if (cp == '\r') {
            // CR LF becomes one newline whose source is the CR; a lone CR counts as a newline as
            // well.
            if (pos < utf8.size() && utf8[pos] == '\n')
                ++pos;
            emit('\n', start);
        } else if (cp == '\n' || cp == 0x2028 || cp == 0x2029 || cp == 0x85) {
            // This branch has to precede the control character test, because 0x85 and the newline
            // would be dropped there.
            emit('\n', start);
        } else if (cp == '\t') {
            emit(' ', start);
        } else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
            // other control characters have no glyph in any face
        } else {
            emit(cp, start);
        }
    }
    return out;
}

} // namespace bv
