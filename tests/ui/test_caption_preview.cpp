// One label per caption language, drawn through a canvas and the renderer into
// build/ui_caption_languages.png for a person to look at: each language's 20 species names and
// the start of an explanation (Arabic joined and right to left, Thai marks stacked).

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/image/ImageCodec.h"
#include "engine/ui/Label.h"
#include "engine/ui/UIImage.h"
#include "tests/ui/RenderFixture.h"

namespace bvtest {
namespace {

// Loads the caption texts of each language from the content file and draws them as labels into PNG
// files, checking on the way that no glyph is missing. captionBlocks() returns these records
// sorted by caption number, and both tests depend on that order: with all eleven present, index i
// holds number i + 1, so index 6 is Thai and index 10 Arabic. Each test sizes the renderer and the
// canvas alike, builds its labels, runs a frame and then reads the screen back.
struct CaptionBlock {
    int captionNumber;
    std::string language;
    std::vector<std::string> names;
    std::string explanation;
};

// The first `count` characters of UTF-8 text.
std::string firstCharacters(const std::string& s, int count) {
    // Here i counts bytes and n counts characters. Text shorter than the count is returned whole.
    size_t i = 0;
    for (int n = 0; n < count && i < s.size(); ++n) {
        // Step over the lead byte, then over its continuation bytes (10xxxxxx), so the cut never
        // falls inside a character: for "é1" and a count of 1, i goes to 1 and then to 2. A
        // combining mark, as in Thai, counts as a character of its own.
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
    }
    return s.substr(0, i);
}

// Returns an empty list when the file cannot be read, is not JSON or has no blocks; the callers'
// size check then fails the test.
std::vector<CaptionBlock> captionBlocks() {
    // caption language numbers of the content's language blocks
    const std::pair<const char*, int> numbers[] = {{"Korean", 1},
                                                   {"English", 2},
                                                   {"Chinese (simplified)", 3},
                                                   {"Chinese (traditional)", 4},
                                                   {"Japanese", 5},
                                                   {"Indonesian", 6},
                                                   {"Thai", 7},
                                                   {"German", 8},
                                                   {"Russian", 9},
                                                   {"Spanish", 10},
                                                   {"Arabic", 11}};
    std::ifstream in(BRIMVALE_SOURCE_DIR "/content/text/dinos.json");
    // The false turns exceptions off: bad input gives a discarded value, which is tested below.
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    std::vector<CaptionBlock> out;
    if (doc.is_discarded() || !doc.contains("blocks"))
        return out;
    for (const auto& b : doc["blocks"]) {
        CaptionBlock block;
        block.language = b.value("language", "");
        for (auto& [name, number] : numbers)
            if (block.language == name)
                block.captionNumber = number;
        block.names = b.value("names", std::vector<std::string>{});
        block.explanation = firstCharacters(b["explanations"][5].get<std::string>(), 70);
        out.push_back(block);
    }
    // Sorting makes the result independent of the order of blocks in the file.
    std::sort(out.begin(), out.end(), [](const CaptionBlock& a, const CaptionBlock& b) {
        return a.captionNumber < b.captionNumber;
    });
    return out;
}

class CaptionPreview : public RenderFixture {};

TEST_F(CaptionPreview, OneLabelPerCaptionLanguage) {
    const std::vector<CaptionBlock> blocks = captionBlocks();
    ASSERT_EQ(blocks.size(), 11u) << "content/text/dinos.json";
    // Three columns by four rows give 12 cells for 11 languages, on a screen of 1680 x 1320.
    const int columns = 3, cellW = 560, cellH = 330, w = columns * cellW, h = 4 * cellH;
    renderer->setScreenSize(w, h);

    bv::GameObject* root = canvas();
    auto* c = root->getComponent<bv::Canvas>();
    // The canvas helper sets the fixture's 640 x 360. Matching the reference size to the new
    // screen keeps one reference pixel equal to one screen pixel, so layoutAt({1, 1}) below
    // measures the text at the size it is drawn.
    c->referenceWidth = static_cast<float>(w);
    c->referenceHeight = static_cast<float>(h);
    root->addComponent<bv::UIImage>()->color = {0.98f, 0.96f, 0.92f, 1};
    std::vector<bv::Label*> labels;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const CaptionBlock& b = blocks[i];
        const float x = static_cast<float>(i % columns) * cellW + 10;
        // y grows upwards while the rows fill from the top, hence the subtraction. For i = 4 the
        // cell is in column 1, row 1: x = 560 + 10 = 570 and y = 1320 - 2 * 330 + 10 = 670.
        const float y = static_cast<float>(h - (static_cast<int>(i) / columns + 1) * cellH) + 10;
        bv::GameObject* cell = element(root, b.language, {x, y}, {cellW - 20.0f, cellH - 20.0f});
        cell->addComponent<bv::UIImage>()->color = {1, 1, 1, 1};
        bv::GameObject* textObj = bv::GameObject::create("Label", &cell->transform());
        auto* rect = textObj->addComponent<bv::UIRect>();
        rect->size = {-16, -12};
        auto* label = textObj->addComponent<bv::Label>();
        std::string names;
        for (const std::string& n : b.names)
            names += (names.empty() ? "" : ", ") + n;
        // The tags color the heading and the explanation; the names between them keep the label's
        // own color.
        label->text = "[c03000]" + std::to_string(b.captionNumber) + " " + b.language + "[-]\n" +
                      names + "\n[0050ff]" + b.explanation + "…[-]";
        label->fontSize = 19;
        // 520 pixels, less than the cell's 540, so wrapped lines have room to spare.
        label->maxWidth = cellW - 40.0f;
        label->color = {0.12f, 0.12f, 0.2f, 1};
        // Arabic is read from the right, so its lines start at the right edge.
        label->alignment =
            b.captionNumber == 11 ? bv::TextAlignment::Right : bv::TextAlignment::Left;
        label->verticalAlignment = bv::VerticalAlignment::Top;
        label->language = bv::textLanguageForCaption(b.captionNumber);
        // Kept in the order of blocks, so that index i means the same language in both lists
        // below.
        labels.push_back(label);
    }
    frame();

    for (size_t i = 0; i < labels.size(); ++i) {
        const bv::TextLayout& layout = labels[i]->layoutAt({1, 1});
        EXPECT_EQ(layout.missingGlyphs, 0) << blocks[i].language;
        EXPECT_LE(layout.width, labels[i]->maxWidth) << blocks[i].language;
        // The two line breaks in the text already make three lines: heading, names and
        // explanation.
        EXPECT_GT(layout.lines.size(), 2u) << blocks[i].language;
    }
    bv::Image shot;
    ASSERT_TRUE(renderer->readScreenImage(shot));
    ASSERT_EQ(shot.width, w);
    const std::string path = BRIMVALE_BINARY_DIR "/ui_caption_languages.png";
    EXPECT_TRUE(bv::savePngFile(path, shot)) << path;
}

} // namespace
} // namespace bvtest

namespace bvtest {
namespace {

// Large enough to see Thai marks stacked over their consonants and Arabic letters joined,
// right to left: build/ui_caption_closeup.png.
TEST_F(CaptionPreview, CloseUpOfThaiAndArabic) {
    const std::vector<CaptionBlock> blocks = captionBlocks();
    // Must stop the test here, because the fixed indexes 6 and 10 below need the full list.
    ASSERT_EQ(blocks.size(), 11u);
    const int w = 1200, h = 360;
    renderer->setScreenSize(w, h);
    bv::GameObject* root = canvas();
    auto* c = root->getComponent<bv::Canvas>();
    c->referenceWidth = w;
    c->referenceHeight = h;
    root->addComponent<bv::UIImage>()->color = bv::Color::white();
    const std::pair<int, std::string> lines[] = {
        {7, blocks[6].names[5] + " " + blocks[6].names[16] + " " +
                firstCharacters(blocks[6].explanation, 30)},
        {11, firstCharacters(blocks[10].explanation, 45)}};
    for (int i = 0; i < 2; ++i) {
        // The lines are stacked from the top: the first spans y 190 to 350, the second 20 to 180.
        bv::GameObject* obj =
            element(root, "Line", {20, static_cast<float>(h - 170 * (i + 1))}, {w - 40.0f, 160});
        auto* label = obj->addComponent<bv::Label>();
        label->text = lines[i].second;
        label->fontSize = 46;
        label->maxWidth = w - 40.0f;
        label->color = {0.1f, 0.1f, 0.2f, 1};
        label->language = bv::textLanguageForCaption(lines[i].first);
        label->alignment =
            lines[i].first == 11 ? bv::TextAlignment::Right : bv::TextAlignment::Left;
        EXPECT_EQ(label->layoutAt({1, 1}).missingGlyphs, 0);
    }
    frame();
    bv::Image shot;
    ASSERT_TRUE(renderer->readScreenImage(shot));
    EXPECT_TRUE(bv::savePngFile(BRIMVALE_BINARY_DIR "/ui_caption_closeup.png", shot));
}

} // namespace
} // namespace bvtest
