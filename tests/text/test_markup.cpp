/*
 * Pins down how Markup::parse turns tagged UTF-8 into three parallel lists: characters, their
 * colors and their byte offsets in the input. Small inputs cover color tags, line breaks, control
 * characters and invalid bytes, and the results are compared exactly. Parsing needs no font or
 * engine.
 */
#include "engine/text/Markup.h"

#include <gtest/gtest.h>

namespace bv {
namespace {

// The alpha of 200 is the base color's; Red and Blue repeat it because a tag changes only red,
// green and blue.
constexpr TextColor White{255, 255, 255, 200};
constexpr TextColor Red{255, 0, 0, 200};
constexpr TextColor Blue{0, 0x50, 255, 200};

// Each character outside ASCII becomes a single '?', so the length still equals the number of
// characters.
std::string visible(const StyledText& t) {
    std::string s;
    for (char32_t c : t.chars)
        s += c < 0x80 ? static_cast<char>(c) : '?';
    return s;
}

TEST(Markup, ColorTagsAreStrippedAndNestedColorsRestoreTheOuterOne) {
    // The eight bytes of [ff0000] put b at byte 9, and the three of [-] put d at 18 + 1 + 3 = 22.
    const StyledText t = Markup::parse("a[ff0000]b[0050FF]c[-]d[-]e", White);
    ASSERT_EQ(visible(t), "abcde");
    const std::vector<TextColor> expected{White, Red, Blue, Red, White};
    EXPECT_EQ(t.colors, expected);
    // sources point at the characters' bytes in the input
    EXPECT_EQ(t.sources, (std::vector<std::uint32_t>{0, 9, 18, 22, 26}));
}

TEST(Markup, MalformedTagsAreShownAsWritten) {
    struct Case {
        const char* input;
        const char* shown;
    };
    const Case cases[] = {
        {"[ff00]x", "[ff00]x"},       // too short
        {"[gg0000]x", "[gg0000]x"},   // not hex
        {"[ff0000x", "[ff0000x"},     // not closed
        {"[ff00000]x", "[ff00000]x"}, // too long
        {"[]x[", "[]x["},
        {"[-]x[-]", "x"},               // a pop with nothing pushed is dropped
        {"[b]bold[/b]", "[b]bold[/b]"}, // unknown tags stay text
    };
    for (const Case& c : cases) {
        const StyledText t = Markup::parse(c.input, White);
        EXPECT_EQ(visible(t), c.shown) << c.input;
        // A tag that is shown as text must not change the color of what follows it either.
        for (const TextColor& color : t.colors)
            EXPECT_EQ(color, White) << c.input;
    }
}

TEST(Markup, TagsAreTextWhenColorTagsAreOff) {
    EXPECT_EQ(visible(Markup::parse("[ff0000]1.[-]", White, false)), "[ff0000]1.[-]");
}

TEST(Markup, LineBreaksAndControlCharacters) {
    struct Case {
        const char* input;
        const char* shown;
    };
    // The last input is split into two literals because b is a hex digit and would otherwise be
    // read as part of \x7f.
    const Case cases[] = {
        {"a\nb", "a\nb"},
        {"a\r\nb", "a\nb"},
        {"\rName", "\nName"},
        {"end\r", "end\n"},
        {"a\r\rb", "a\n\nb"},
        {"a\tb", "a b"},
        {"a\x01\x7f"
         "b",
         "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visible(Markup::parse(c.input, White)), c.shown) << c.input;
}

TEST(Markup, DecodesUtf8AndReplacesInvalidBytes) {
    const StyledText t = Markup::parse("\xEA\xB8\x80"
                                       "a\xFF"
                                       "b\xE0\x80\xAF"
                                       "\xF0\x9F",
                                       White);
    // Each bad byte gives its own U+FFFD. E0 80 AF is an overlong form, so it gives three, and the
    // cut-off F0 9F gives two.
    const std::u32string expected = {U'\uAE00', U'a',      U'\uFFFD', U'b',     U'\uFFFD',
                                     U'\uFFFD', U'\uFFFD', U'\uFFFD', U'\uFFFD'};
    EXPECT_EQ(t.chars, expected);
}

} // namespace
} // namespace bv
