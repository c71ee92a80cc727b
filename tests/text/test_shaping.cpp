/*
 * Checks which face and glyph each character gets and where shaping puts it, including joined
 * Arabic, mixed directions and stacked Thai marks. Tests of normal text use the shared engine.
 * Tests of missing fonts or glyphs build their own engine or library, because they change its
 * fonts and fallback setting, and a LogCapture opened first lets them count messages. Quads are
 * looked up by source byte where order matters, since drawing order need not follow memory order.
 */
#include "TextSamples.h"
#include "TextTestSupport.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <map>

namespace bv {
namespace {

using test::captionSamples;
using test::systemText;

// The language matters as much as the size here, because it decides which CJK face draws an
// ideograph.
TextStyle captionStyle(int captionNumber, int size = 24) {
    TextStyle style;
    style.pixelSize = size;
    style.language = textLanguageForCaption(captionNumber);
    return style;
}

TEST(Shaping, EveryCaptionSampleHasAGlyphForEveryCharacter) {
    for (const test::CaptionSample& sample : captionSamples()) {
        const TextStyle style = captionStyle(sample.captionNumber);
        std::vector<std::string> texts(sample.species.begin(), sample.species.end());
        texts.push_back(sample.sentence);
        for (const std::string& text : texts) {
            // A new capture for each text keeps a message about one text out of the check of the
            // next.
            LogCapture log;
            const TextLayout layout = systemText().layout(text, style);
            EXPECT_EQ(layout.missingGlyphs, 0) << sample.name << ": " << text;
            EXPECT_FALSE(log.containsSubstring("No font has a glyph"))
                << sample.name << ": " << text;
            EXPECT_FALSE(layout.quads.empty()) << sample.name << ": " << text;
            // Glyph 0 is the font's own placeholder for a character it lacks, so it must not reach
            // the output.
            for (const GlyphQuad& q : layout.quads)
                EXPECT_NE(q.glyph, 0u) << text;
        }
    }
}

TEST(Shaping, IdeographsComeFromTheCjkFaceOfTheCaptionLanguage) {
    struct Case {
        int captionNumber;
        const char* text;
        const char* family;
    };
    // The ideograph 龍 is in both the Korean and the Traditional Chinese case and must come from a
    // different face in each, so the character alone cannot decide the face.
    const Case cases[] = {
        {1, "공룡 恐龍", "Noto Sans CJK KR"},
        {3, "臂  龙", "Noto Sans CJK SC"},
        {4, "腕 龍", "Noto Sans CJK TC"},
        {5, "恐竜", "Noto Sans CJK JP"},
    };
    for (const Case& c : cases) {
        const TextLayout layout = systemText().layout(c.text, captionStyle(c.captionNumber));
        ASSERT_FALSE(layout.quads.empty()) << c.text;
        for (const GlyphQuad& q : layout.quads)
            EXPECT_EQ(test::familyOf(q.face), c.family) << c.text;
    }
    // Latin and Cyrillic stay in the general face whatever the language
    const TextLayout latin = systemText().layout("Rex Рекс", captionStyle(5));
    for (const GlyphQuad& q : latin.quads)
        EXPECT_EQ(test::familyOf(q.face), "Noto Sans");
}

TEST(Shaping, ArabicRunsRightToLeftAndJoins) {
    const std::string word = "بحر"; // three joining letters
    const TextLayout layout = systemText().layout(word, captionStyle(11, 32));
    ASSERT_EQ(layout.quads.size(), 3u);
    EXPECT_TRUE(layout.lines.at(0).rightToLeft);
    // the first letter in memory is drawn rightmost, the last leftmost
    std::map<std::uint32_t, float> xBySource;
    // The map sorts by source byte, here 0, 2 and 4 because each Arabic letter takes two bytes, so
    // walking it follows memory order whatever the order of the quads.
    for (const GlyphQuad& q : layout.quads)
        xBySource[q.source] = test::quadCenterX(q);
    ASSERT_EQ(xBySource.size(), 3u);
    EXPECT_GT(xBySource.begin()->second, std::next(xBySource.begin())->second);
    EXPECT_GT(std::next(xBySource.begin())->second, xBySource.rbegin()->second);

    // joined: the first letter takes its initial form, not the one it has alone
    const TextLayout alone = systemText().layout("ب", captionStyle(11, 32));
    ASSERT_EQ(alone.quads.size(), 1u);
    const auto first = std::find_if(layout.quads.begin(), layout.quads.end(),
                                    [](const GlyphQuad& q) { return q.source == 0; });
    // Both glyphs are the same letter at the same size and language, so only its neighbors can
    // explain a different glyph.
    EXPECT_NE(first->glyph, alone.quads[0].glyph);
}

TEST(Shaping, NumbersAndLatinKeepTheirOrderInsideArabic) {
    // "عمره 25 سنة": the number reads left to right, and sits left of the first word
    const std::string text = "عمره 25 سنة";
    const TextLayout layout = systemText().layout(text, captionStyle(11));
    const size_t two = text.find('2'), five = text.find('5');
    // A glyph that is never found keeps -1 and fails a check below: xTwo must be at least 0, and
    // the other two must be greater still.
    float xTwo = -1, xFive = -1, xFirstWord = -1;
    for (const GlyphQuad& q : layout.quads) {
        if (q.source == two)
            xTwo = q.x0;
        if (q.source == five)
            xFive = q.x0;
        if (q.source == 0)
            xFirstWord = q.x0;
    }
    ASSERT_GE(xTwo, 0);
    EXPECT_LT(xTwo, xFive);
    EXPECT_LT(xFive, xFirstWord);

    // a Latin name in an Arabic caption stays readable and starts the right-to-left line
    const TextLayout mixed = systemText().layout("Rex ديناصور", captionStyle(11));
    // "Rex " fills bytes 0 to 3, so R is source 0, x is source 2 and the Arabic word starts at 4.
    // xArabic starts very large so that std::min ends on the word's leftmost glyph.
    float xR = -1, xx = -1, xArabic = 1e9f;
    for (const GlyphQuad& q : mixed.quads) {
        if (q.source == 0)
            xR = q.x0;
        if (q.source == 2)
            xx = q.x0;
        if (q.source >= 4)
            xArabic = std::min(xArabic, q.x0);
    }
    EXPECT_LT(xR, xx);
    EXPECT_GT(xR, xArabic); // first in memory, so rightmost in a right-to-left paragraph
}

TEST(Shaping, ThaiMarksStackOnTheirBase) {
    const TextStyle style = captionStyle(7, 40);
    // consonant + above vowel + tone mark: the marks take no width and sit over the base
    const TextLayout base = systemText().layout("ก", style);
    const TextLayout stacked = systemText().layout("กิ่", style);
    ASSERT_EQ(base.quads.size(), 1u);
    ASSERT_EQ(stacked.quads.size(), 3u);
    EXPECT_FLOAT_EQ(stacked.width, base.width);
    const GlyphQuad& b = base.quads[0];
    for (const GlyphQuad& q : stacked.quads) {
        // The consonant is recognised by the glyph it has when laid out alone; the position checks
        // are for the marks only.
        if (q.glyph == b.glyph)
            continue;
        EXPECT_GT(test::quadCenterX(q), b.x0 - 2);
        EXPECT_LT(test::quadCenterX(q), b.x1 + 2);
        // y grows downward, so y1 is the mark's bottom edge; it may reach at most 4 pixels below
        // the consonant's top.
        EXPECT_LE(q.y1, b.y0 + 4); // above the consonant's top
    }
}

TEST(Shaping, MissingFontFileGivesBlankOutputAndOneLogLine) {
    LogCapture log;
    // With false as its first option the engine starts without any face, as the message counted at
    // the end confirms.
    TextEngine engine(TextEngine::Options{false, 256});
    EXPECT_EQ(engine.fonts().addFontFile("/nonexistent/NotoSans-Regular.ttf"), -1);
    EXPECT_TRUE(log.contains("Font file not found: /nonexistent/NotoSans-Regular.ttf"));

    // Text is often laid out again and again, so three calls must give one message and not three.
    for (int i = 0; i < 3; ++i) {
        const TextLayout layout = engine.layout("Brachiosaurus", TextStyle{});
        EXPECT_TRUE(layout.quads.empty());
        EXPECT_EQ(layout.width, 0);
    }
    EXPECT_EQ(log.count("No font is loaded; text is not drawn"), 1u);
    EXPECT_EQ(engine.atlas().pageCount(), 0);
}

TEST(Shaping, UnreadableFontFileIsLoggedAndSkipped) {
    LogCapture log;
    FontLibrary fonts;
    // A file that exists but holds source text gets past the "not found" check and fails at
    // reading, which has its own message.
    const std::string notAFont = BRIMVALE_SOURCE_DIR "/tests/text/TextSamples.h";
    EXPECT_EQ(fonts.addFontFile(notAFont), -1);
    EXPECT_TRUE(log.contains("Font file cannot be read: " + notAFont));
    EXPECT_EQ(fonts.addFamily("No Such Family Sans"), -1);
    EXPECT_TRUE(log.contains("Font not found: No Such Family Sans"));
    // A failed add must not leave an empty face behind, since callers use face numbers as indices.
    EXPECT_EQ(fonts.faceCount(), 0);
}

TEST(Shaping, CharactersNoFaceHasAreBlankAndLoggedOnce) {
    LogCapture log;
    TextEngine engine(TextEngine::Options{false, 256});
    // With the fallback on, a Thai font on the system could supply U+0E01 and nothing would be
    // missing.
    engine.fonts().setSystemFallback(false);
    ASSERT_GE(engine.fonts().addFamily("Noto Sans"), 0);
    const TextLayout a = engine.layout("a\u0E01b", TextStyle{});
    const TextLayout b = engine.layout("\u0E01", TextStyle{});
    EXPECT_EQ(a.missingGlyphs, 1);
    // The letters a and b are still drawn; the missing character adds no quad, only to the count.
    EXPECT_EQ(a.quads.size(), 2u);
    EXPECT_TRUE(b.quads.empty());
    // Both layouts miss the same character, yet it is logged once for the engine and not once for
    // each call.
    EXPECT_EQ(log.count("No font has a glyph for U+0E01"), 1u);

    // invisible format characters are never missing, whatever the face
    const TextLayout marks = engine.layout("\uFEFFa\u200Db\u200F", TextStyle{});
    EXPECT_EQ(marks.missingGlyphs, 0);
    EXPECT_EQ(marks.quads.size(), 2u);

    // with fontconfig's help a symbol outside the chain is still drawn
    engine.fonts().setSystemFallback(true);
    const TextLayout star = engine.layout("\u2605", TextStyle{});
    EXPECT_EQ(star.missingGlyphs, 0);
    ASSERT_EQ(star.quads.size(), 1u);
    // Only Noto Sans was added by hand, so any other family name shows that the star's face came
    // through the system fallback.
    EXPECT_NE(engine.fonts().face(star.quads[0].face).family(), "Noto Sans");
}

} // namespace
} // namespace bv
