/*
 * Exercises layout through the shared engine: line breaking, line metrics, alignment, markup
 * colors and measuring. A result holds lines and quads; each line names its quads by an index
 * range, and both carry byte offsets into the input, which is how the tests find the character
 * behind a break or a glyph. Many checks compare two layouts of the same text, or a layout with
 * its own limits, so no exact glyph widths are written down here.
 */
#include "TextSamples.h"
#include "TextTestSupport.h"

#include "engine/text/Markup.h"

#include <gtest/gtest.h>

namespace bv {
namespace {

using test::captionSamples;
using test::systemText;

// A maxWidth of 0 sets no limit, which the unwrapped reference layouts rely on.
TextStyle style(int size, float maxWidth = 0, TextLanguage language = TextLanguage::Unspecified) {
    TextStyle s;
    s.pixelSize = size;
    s.maxWidth = maxWidth;
    s.language = language;
    return s;
}

TEST(Layout, WrapsEverySampleWithinTheMaximumWidthAndLosesNoGlyph) {
    const float maxWidth = 160;
    for (const test::CaptionSample& sample : captionSamples()) {
        const TextLanguage language = textLanguageForCaption(sample.captionNumber);
        // The unwrapped layout is the reference: with the same size and language, an equal quad
        // count means wrapping dropped and added nothing.
        const TextLayout whole = systemText().layout(sample.sentence, style(20, 0, language));
        const TextLayout wrapped =
            systemText().layout(sample.sentence, style(20, maxWidth, language));
        EXPECT_GT(wrapped.lines.size(), whole.lines.size()) << sample.name;
        EXPECT_EQ(wrapped.quads.size(), whole.quads.size()) << sample.name;
        EXPECT_LE(wrapped.width, maxWidth) << sample.name;
        for (const TextLine& line : wrapped.lines) {
            EXPECT_LE(line.width, maxWidth) << sample.name;
            // quadEnd is exclusive, so a line without ink has quadBegin equal to quadEnd and the
            // loop does nothing.
            for (int i = line.quadBegin; i < line.quadEnd; ++i) {
                const GlyphQuad& q = wrapped.quads[static_cast<size_t>(i)];
                // Ink may reach a little past a glyph's advance, so quads get 3 pixels of slack on
                // both sides; the line's width itself gets none.
                EXPECT_GE(q.x0, line.x - 3) << sample.name;
                EXPECT_LE(q.x1, line.x + line.width + 3) << sample.name;
            }
        }
    }
}

TEST(Layout, BreaksWhereTheScriptAllows) {
    struct Case {
        int captionNumber;
        std::u32string neverStartsLine; // characters a wrapped line must not begin with
        std::u32string neverEndsLine;   // characters a wrapped line must not end with
    };
    const Case cases[] = {
        // Chinese and Japanese break between characters, not around their punctuation
        {3, U"，。、", U""},
        {5, U"。、ー", U""},
        // Thai breaks between clusters: never before a mark or a following vowel, never after
        // a leading vowel or a vowel that needs its final consonant
        {7,
         U"\u0E31\u0E34\u0E35\u0E36\u0E37\u0E38\u0E39\u0E3A\u0E47\u0E48\u0E49\u0E4A"
         U"\u0E4B\u0E4C\u0E30\u0E32\u0E33\u0E45",
         U"\u0E40\u0E41\u0E42\u0E43\u0E44\u0E31\u0E47"},
    };
    for (const Case& c : cases) {
        // Caption numbers start at 1 and the samples are stored in that order, so caption 7 is
        // element 6.
        const test::CaptionSample& sample =
            captionSamples()[static_cast<size_t>(c.captionNumber - 1)];
        // the sentence and the names run together, so many break positions get tried
        std::string text = sample.sentence;
        for (const char* name : sample.species)
            text += name;
        // Lines begin at byte offsets, but the rules are about characters. Parsing the same text
        // again gives the sources list that maps one to the other: among three-byte characters,
        // byte 6 is character 2.
        const StyledText chars = Markup::parse(text, TextColor{});
        // several widths, so the rules are met at many different break positions
        for (float maxWidth = 43; maxWidth < 130; maxWidth += 7) {
            const TextLayout layout = systemText().layout(
                text, style(20, maxWidth, textLanguageForCaption(c.captionNumber)));
            ASSERT_GE(layout.lines.size(), 3u) << sample.name;
            for (size_t k = 1; k < layout.lines.size(); ++k) {
                const auto at = std::find(chars.sources.begin(), chars.sources.end(),
                                          layout.lines[k].sourceBegin);
                // The character before the break is read at index - 1, so a wrapped line must not
                // begin at the first character.
                ASSERT_NE(at, chars.sources.begin());
                const size_t index = static_cast<size_t>(at - chars.sources.begin());
                const char32_t first = chars.chars[index], last = chars.chars[index - 1];
                EXPECT_EQ(c.neverStartsLine.find(first), std::u32string::npos)
                    << sample.name << " at " << maxWidth << ": line " << k << " starts with U+"
                    << std::hex << unsigned(first);
                EXPECT_EQ(c.neverEndsLine.find(last), std::u32string::npos)
                    << sample.name << " at " << maxWidth << ": line " << k - 1 << " ends with U+"
                    << std::hex << unsigned(last);
                EXPECT_LE(layout.lines[k].width, maxWidth);
            }
        }
    }
    // Korean keeps its words whole and breaks at the spaces between them
    const std::string korean = captionSamples()[0].sentence;
    const TextLayout ko = systemText().layout(korean, style(20, 200, TextLanguage::Korean));
    ASSERT_GE(ko.lines.size(), 2u);
    // The space stays with the line it ends, so the byte before each later line is that space.
    // Bytes inside a Hangul syllable are 0x80 or above in UTF-8 and cannot be taken for one.
    for (size_t k = 1; k < ko.lines.size(); ++k)
        EXPECT_EQ(korean[ko.lines[k].sourceBegin - 1], ' ') << "line " << k;
}

TEST(Layout, AWordWiderThanTheLineBreaksBetweenClusters) {
    // The name has no space to break at, so the only way to keep within 60 is to split the word
    // itself.
    const TextLayout layout = systemText().layout("Pachycephalosaurus", style(24, 60));
    EXPECT_GE(layout.lines.size(), 3u);
    for (const TextLine& line : layout.lines)
        EXPECT_LE(line.width, 60);
    // only a single cluster may be wider than the line
    EXPECT_EQ(systemText().layout("W", style(24, 1)).lines.size(), 1u);
    // No W fits in a width of 1, yet each line must take at least one cluster or wrapping could
    // never move on; two clusters therefore make two lines.
    EXPECT_EQ(systemText().layout("WW", style(24, 1)).lines.size(), 2u);
}

TEST(Layout, SpacesAtALineEndHangButLeadingSpacesCount) {
    const TextLayout trailing = systemText().layout("Capture   ", style(24));
    const TextLayout plain = systemText().layout("Capture", style(24));
    EXPECT_FLOAT_EQ(trailing.width, plain.width);
    const TextLayout leading = systemText().layout("  Capture Dinos", style(24));
    // The front quad is the C in both layouts, since spaces give no quad, so the difference in x0
    // is the width of the two leading spaces.
    EXPECT_GT(leading.quads.front().x0, plain.quads.front().x0 + 8);
}

TEST(Layout, LineBreaksAndLineMetrics) {
    TextStyle s = style(20);
    s.lineSpacing = 3;
    struct Case {
        const char* text;
        size_t lines;
    };
    // A \r, a \n and the pair \r\n each count as one break, and a break at the very end still
    // opens an empty line, so "end\r" has two. Text with no characters left after its tags has no
    // line at all.
    const Case cases[] = {
        {"one", 1},    {"one\ntwo", 2}, {"one\r\ntwo", 2},  {"\rName\nسطر", 3},
        {"a\n\nb", 3}, {"end\r", 2},    {"[ff0000][-]", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        const TextLayout layout = systemText().layout(c.text, s);
        ASSERT_EQ(layout.lines.size(), c.lines) << c.text;
        // With no lines the height formula below would give -3, so empty text is checked on its
        // own.
        if (c.lines == 0) {
            EXPECT_EQ(layout.height, 0) << c.text;
            continue;
        }
        // lineHeight already includes the spacing of 3, which belongs between lines and not after
        // the last one: at a lineHeight of 30, two lines are 2 * 30 - 3 = 57 high.
        EXPECT_FLOAT_EQ(layout.height, static_cast<float>(c.lines) * layout.lineHeight - 3);
        for (size_t k = 0; k < layout.lines.size(); ++k)
            EXPECT_FLOAT_EQ(layout.lines[k].baseline, layout.ascent + k * layout.lineHeight);
    }
    // nothing is drawn for the carriage return that opens a stored caption
    const TextLayout stored = systemText().layout("\rBrachiosaurus", s);
    EXPECT_EQ(stored.lines[0].width, 0);
    EXPECT_EQ(stored.quads.size(), std::string("Brachiosaurus").size());
    // y grows downward, so a top edge greater than the first baseline means the name sits on the
    // second line.
    for (const GlyphQuad& q : stored.quads)
        EXPECT_GT(q.y0, stored.lines[0].baseline);
}

TEST(Layout, AlignsLinesWithinTheWidestLine) {
    const char* text = "ab\nabcdefgh\nabcd";
    struct Case {
        TextAlign align;
        float position; // where each line sits in the free space: 0 left, 0.5 center, 1 right
    };
    for (const Case c : {Case{TextAlign::Left, 0}, Case{TextAlign::Center, 0.5f},
                         Case{TextAlign::Right, 1}, Case{TextAlign::Natural, 0}}) {
        TextStyle s = style(24);
        s.align = c.align;
        const TextLayout layout = systemText().layout(text, s);
        ASSERT_EQ(layout.lines.size(), 3u);
        // For a widest line of 100 and a line of 40, centering gives x = (100 - 40) * 0.5 = 30.
        // The widest line has no free space and stays at 0 under each alignment.
        for (const TextLine& line : layout.lines)
            EXPECT_NEAR(line.x, (layout.width - line.width) * c.position, 0.5f);
    }
    // natural alignment puts right-to-left paragraphs on the right
    TextStyle s = style(24, 0, TextLanguage::Arabic);
    s.align = TextAlign::Natural;
    // The second line is the shorter one; if it were set on the left, its right edge would fall
    // short of the layout's width.
    const TextLayout arabic = systemText().layout("سطر طويل جدا\nقصير", s);
    EXPECT_NEAR(arabic.lines[1].x + arabic.lines[1].width, arabic.width, 0.5f);
}

TEST(Layout, QuadsCarryTheMarkupColors) {
    TextStyle s = style(24);
    // Tags give only red, green and blue, so the style's alpha of 128 must show up in tagged text
    // as well.
    s.color = TextColor{10, 20, 30, 128};
    const std::string text = "[ff0000]1.[-] a [0050ff]tutorial [00ff00]video[-] now[-] ok";
    const TextLayout layout = systemText().layout(text, s);
    // Source offsets count the bytes of the tags too, so a plain search in the raw text finds the
    // right quad: "1." is at byte 8, after the eight bytes of [ff0000].
    const auto colorAt = [&](const std::string& word) {
        const size_t byte = text.find(word);
        for (const GlyphQuad& q : layout.quads)
            if (q.source == byte)
                return q.color;
        ADD_FAILURE() << word;
        return TextColor{};
    };
    EXPECT_EQ(colorAt("1."), (TextColor{255, 0, 0, 128}));
    EXPECT_EQ(colorAt("a "), (TextColor{10, 20, 30, 128}));
    EXPECT_EQ(colorAt("tutorial"), (TextColor{0, 0x50, 255, 128}));
    EXPECT_EQ(colorAt("video"), (TextColor{0, 255, 0, 128}));
    // The first [-] closes only the green of "video", so "now" returns to the blue that is still
    // open around it.
    EXPECT_EQ(colorAt("now"), (TextColor{0, 0x50, 255, 128}));
    EXPECT_EQ(colorAt("ok"), (TextColor{10, 20, 30, 128}));
}

TEST(Layout, MeasuringMatchesLayoutAndRasterisesNothing) {
    const test::CaptionSample& thai = captionSamples()[6];
    const TextStyle s = style(31, 180, TextLanguage::Thai);
    // Measuring has to come before the layout call, which may add glyphs itself. The other layout
    // tests do not use size 31, so glyphs rasterised by measure() would raise this count.
    const int glyphsBefore = systemText().atlas().glyphCount();
    const TextLayout measured = systemText().measure(thai.sentence, s);
    EXPECT_EQ(systemText().atlas().glyphCount(), glyphsBefore);
    EXPECT_TRUE(measured.quads.empty());
    const TextLayout laid = systemText().layout(thai.sentence, s);
    // The comparison is exact and allows no tolerance: a caller may reserve space from measure()
    // and then draw with layout().
    EXPECT_EQ(measured.width, laid.width);
    EXPECT_EQ(measured.height, laid.height);
    ASSERT_EQ(measured.lines.size(), laid.lines.size());
    for (size_t k = 0; k < laid.lines.size(); ++k) {
        EXPECT_EQ(measured.lines[k].sourceBegin, laid.lines[k].sourceBegin);
        EXPECT_EQ(measured.lines[k].x, laid.lines[k].x);
    }
}

} // namespace
} // namespace bv
