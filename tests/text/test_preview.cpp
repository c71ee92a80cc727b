// Draws one label per caption language into a picture a person can look at
// (build/text_preview.png): species names on several lines, then a wrapped sentence.

#include "TextSamples.h"
#include "TextTestSupport.h"

#include "engine/text/TextRenderer.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <cstdio>

namespace bv {
namespace {

using test::captionSamples;
using test::systemText;

// Encodes in memory first, so a failed encode leaves no file behind. rgba must hold w * h * 4
// bytes with no padding between rows; false means that encoding, opening or writing failed.
bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int w, int h) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // This has to be set before encoding, or there is no buffer for spng_get_png_buffer to return.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(w);
    ihdr.height = static_cast<std::uint32_t>(h);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    // SPNG_FMT_PNG takes the pixels in the layout the header describes, here 8-bit RGBA, so
    // nothing is converted; the finalize flag also writes the closing chunk.
    int error =
        spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t size = 0;
    // Fetching the buffer hands it to the caller, so it outlives the context freed next and must
    // be released with std::free on each path after this.
    void* png = error == 0 ? spng_get_png_buffer(ctx, &size, &error) : nullptr;
    spng_ctx_free(ctx);
    if (!png)
        return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // If the file did not open, the && stops before fwrite gets a null pointer.
    const bool ok = f && std::fwrite(png, 1, size, f) == size;
    if (f)
        std::fclose(f);
    std::free(png);
    return ok;
}

TEST(TextPreview, OneLabelPerCaptionLanguage) {
    const int columns = 4, cellW = 330, cellH = 520, w = columns * cellW;
    // Rounds up so that a partly filled last row gets its space: 9 samples in 4 columns give (9 +
    // 3) / 4 = 3 rows.
    const int rows = (static_cast<int>(captionSamples().size()) + columns - 1) / columns;
    const int h = rows * cellH;
    // The cast comes first so that the whole product is computed as size_t.
    std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 250, rgba[i + 1] = 246, rgba[i + 2] = 236, rgba[i + 3] = 255;
    }
    for (size_t n = 0; n < captionSamples().size(); ++n) {
        const test::CaptionSample& sample = captionSamples()[n];
        TextStyle s;
        s.pixelSize = 22;
        // Leaves 10 pixels free on each side of a cell, matching the + 10 in the origin below.
        s.maxWidth = cellW - 20;
        s.language = textLanguageForCaption(sample.captionNumber);
        s.align = TextAlign::Natural;
        s.color = TextColor{30, 30, 60, 255};
        const std::string text = "[c03000]" + std::string(sample.name) + "[-]\n" +
                                 test::speciesLines(sample, 0, 7) + "\n[0050ff]" + sample.sentence +
                                 "[-]";
        const TextLayout layout = systemText().layout(text, s);
        EXPECT_EQ(layout.missingGlyphs, 0) << sample.name;
        EXPECT_LE(layout.width, s.maxWidth) << sample.name;
        // Cells fill row by row: sample 5 goes to column 1, row 1, so x = 340 and y = 530.
        const int x = static_cast<int>(n % columns) * cellW + 10;
        const int y = static_cast<int>(n / columns) * cellH + 10;
        renderTextToRgba(layout, systemText().atlas(), rgba.data(), w, h, w * 4, x, y);
    }
    // The checks in the loop do not stop the test, so the picture is written even when one of them
    // fails and can help to find out why.
    const std::string path = BRIMVALE_BINARY_DIR "/text_preview.png";
    EXPECT_TRUE(writePng(path, rgba, w, h)) << path;
}

// Close-ups where stacking and joining show: Thai marks, Arabic with vowel marks, digits and a
// Latin name; the first Arabic word is red and must be rightmost.
TEST(TextPreview, CloseUpOfThaiAndArabic) {
    const int w = 900, h = 250;
    // One fill value of 255 gives opaque white, as it sets alpha along with the colors.
    std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * h * 4, 255);
    const std::pair<TextLanguage, const char*> details[] = {
        {TextLanguage::Thai, "กิ่ ที่ อยู่ ใหญ่ ไทรเซราทอปส์ กำลังโหลด"},
        {TextLanguage::Arabic, "[ff0000]البراكيوصور[-] ديناصور عاشب ضخمٌ عاش قبل 150 مليون سنة "
                               "([0050ff]Brachiosaurus[-])"},
    };
    int y = 10;
    for (const auto& [language, text] : details) {
        TextStyle s;
        s.pixelSize = 44;
        s.maxWidth = static_cast<float>(w - 40);
        s.language = language;
        s.align = TextAlign::Natural;
        s.color = TextColor{20, 20, 20, 255};
        const TextLayout layout = systemText().layout(text, s);
        EXPECT_EQ(layout.missingGlyphs, 0) << text;
        // Places the right edge of both samples 20 pixels from the picture's edge: a layout 500
        // wide starts at 900 - 20 - 500 = 380.
        renderTextToRgba(layout, systemText().atlas(), rgba.data(), w, h, w * 4,
                         static_cast<int>(w - 20 - layout.width), y);
        // The next sample starts below the real height of this one, so a text that wraps does not
        // run into it.
        y += static_cast<int>(layout.height) + 20;
    }
    const std::string path = BRIMVALE_BINARY_DIR "/text_preview_closeup.png";
    EXPECT_TRUE(writePng(path, rgba, w, h)) << path;
}

} // namespace
} // namespace bv
