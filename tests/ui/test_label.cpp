// Labels: color mark-up, wrapping at a maximum width, and a missing font.

#include "engine/text/TextEngine.h"
#include "engine/ui/Label.h"
#include "engine/ui/UI.h"
#include "tests/ui/UIFixture.h"

namespace bvtest {
namespace {

using bv::Label;
using bv::TextColor;

// Lays out labels and checks the resulting quads, lines and widths, mostly without running a
// frame. label() puts each one on a new canvas, and a test then changes fields and asks again,
// which gives a layout for the new values. The argument of layoutAt is the scale from reference to
// screen pixels. The last test replaces the text engine shared through UI and has to put it back.
class Labels : public UIFixture {
protected:
    Label* label(const std::string& text) {
        bv::GameObject* obj = element(canvas(), "Notice", {0, 0}, {400, 200});
        auto* l = obj->addComponent<Label>();
        l->text = text;
        l->fontSize = 24;
        l->color = bv::Color::black();
        return l;
    }
};

TEST_F(Labels, MarkupColorsTheTaggedCharacters) {
    const std::string text = "[ff0000]1.[-] Currently, a [0050ff]tutorial video[-] is here";
    Label* l = label(text);
    const bv::TextLayout& layout = l->layoutAt({1, 1});
    ASSERT_FALSE(layout.quads.empty());
    // A quad's source is an offset into the text with its tags, so the searches run on the
    // marked-up string: "1." is at 8, behind the eight characters of [ff0000].
    const size_t number = text.find("1."), phrase = text.find("tutorial");
    int red = 0, blue = 0, black = 0;
    for (const bv::GlyphQuad& q : layout.quads) {
        if (q.source >= number && q.source < number + 2) {
            EXPECT_EQ(q.color, (TextColor{255, 0, 0, 255})) << q.source;
            ++red;
        } else if (q.source >= phrase && q.source < phrase + 14) {
            EXPECT_EQ(q.color, (TextColor{0, 0x50, 0xff, 255})) << q.source;
            ++blue;
        } else {
            EXPECT_EQ(q.color, (TextColor{0, 0, 0, 255})) << q.source;
            ++black;
        }
    }
    // One quad each for "1" and the dot; the tags themselves give none.
    EXPECT_EQ(red, 2);
    EXPECT_EQ(blue, 13); // "tutorial video" without its space
    EXPECT_GT(black, 0);

    // Now the first quad is the opening bracket, in the label's own color.
    l->colorTags = false;
    EXPECT_EQ(l->layoutAt({1, 1}).quads.front().color, (TextColor{0, 0, 0, 255}))
        << "without tags the mark-up is plain text";
}

TEST_F(Labels, WrapsAtItsMaximumWidthInReferencePixels) {
    Label* l = label("If preferrable language text and a voice is seleected, at World the "
                     "dinosaur names and explanations follow them.");
    EXPECT_EQ(l->lineCount(), 1);
    const float unwrapped = l->printedSize().x;
    // Makes sure the text is wide enough that the limit of 200 below has to wrap it.
    EXPECT_GT(unwrapped, 300);

    l->maxWidth = 200;
    EXPECT_GE(l->lineCount(), 3);
    EXPECT_LE(l->printedSize().x, 200);
    // on a canvas drawn twice as large the same words wrap at 400 screen pixels
    const bv::TextLayout& large = l->layoutAt({2, 2});
    EXPECT_LE(large.width, 400);
    // Limit and glyphs grow together, so the line breaks stay the same.
    EXPECT_EQ(static_cast<int>(large.lines.size()), l->lineCount());
}

TEST_F(Labels, WithoutAnyFontALabelIsBlankAndTheLogSaysWhy) {
    // Set before the label is laid out, so that no system font can supply its glyphs.
    bv::UI::setTextEngine(
        std::make_unique<bv::TextEngine>(bv::TextEngine::Options{.systemFonts = false}));
    Label* l = label("로딩중...");
    const bv::TextLayout& layout = l->layoutAt({1, 1});
    EXPECT_TRUE(layout.quads.empty() ||
                std::all_of(layout.quads.begin(), layout.quads.end(),
                            [](const bv::GlyphQuad& q) { return q.page < 0; }));
    frame(2);
    EXPECT_TRUE(log.contains("No font is loaded; text is not drawn"));
    // Null brings back the default engine; without this, later tests in the same process would
    // have no fonts.
    bv::UI::setTextEngine(nullptr);
    EXPECT_FALSE(l->layoutAt({1, 1}).quads.empty()) << "the system fonts are back";
}

} // namespace
} // namespace bvtest
