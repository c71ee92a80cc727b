// Laying out and rasterising a 200-character caption, the size of a species explanation.

#include "engine/text/FontLibrary.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayouter.h"
#include "engine/text/TextRenderer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace bv;

// Most sentences end in a space, so that repeating them keeps a gap between the copies.
struct Caption {
    TextLanguage language;
    const char* sentence;
};

// The benchmark argument is an index into this table, so the DenseRange(0, 4) calls at the end
// must grow with it.
const Caption Captions[] = {
    {TextLanguage::English, "Brachiosaurus was a huge plant-eater of the Late Jurassic, about "
                            "25 metres long and as heavy as ten elephants. "},
    {TextLanguage::Korean, "브라키오사우루스는 쥐라기 후기에 살았던 거대한 초식 공룡으로, 몸길이가 "
                           "25미터나 되었어요. "},
    {TextLanguage::Thai, "แบรคิโอซอรัสเป็นไดโนเสาร์กินพืชขนาดใหญ่ที่อาศัยอยู่ในยุคจูแรสซิกตอนปลาย "},
    {TextLanguage::ChineseTraditional, "腕龍是生活在侏羅紀晚期的巨大草食性恐龍，體長約25公尺，"
                                       "化石發現於北美洲。"},
    {TextLanguage::Arabic, "البراكيوصور ديناصور عاشب ضخمٌ عاش في أواخر العصر الجوراسي، وطوله نحو "
                           "25 مترًا. "},
};

// The sentence repeated and cut at exactly 200 code points.
std::string caption200(const char* sentence) {
    // A code point takes at most 4 bytes in UTF-8, so 2000 bytes always hold the 200 wanted. The
    // sentence must not be empty, or this loop would never end.
    std::string repeated;
    while (repeated.size() < 2000)
        repeated += sentence;
    size_t chars = 0, end = 0;
    while (end < repeated.size() && chars < 200) {
        ++end;
        // Bytes of the form 10xxxxxx continue a character, so they are skipped and the cut never
        // splits one. A Korean syllable has three bytes: one step above, two here.
        while (end < repeated.size() && (static_cast<unsigned char>(repeated[end]) & 0xC0) == 0x80)
            ++end;
        ++chars;
    }
    return repeated.substr(0, end);
}

FontLibrary& fonts() {
    static FontLibrary library;
    // The comma expression makes the loading part of a static's initialisation, so it runs once,
    // whichever benchmark asks first.
    static const bool loaded = (library.loadSystemFonts(), true);
    (void)loaded;
    return library;
}

TextStyle captionStyle(const Caption& c) {
    TextStyle style;
    style.pixelSize = 22;
    style.maxWidth = 320;
    style.language = c.language;
    return style;
}

// Every glyph rasterised anew: the first frame a caption appears in.
void BM_LayoutCaptionCold(benchmark::State& state) {
    const Caption& c = Captions[state.range(0)];
    const std::string text = caption200(c.sentence);
    for (auto _ : state) {
        // A new atlas and layouter in each pass leave no glyphs to reuse. Creating and destroying
        // them is timed too, but the loaded fonts are kept.
        GlyphAtlas atlas(1024);
        TextLayouter layouter(fonts(), atlas);
        benchmark::DoNotOptimize(layouter.layout(text, captionStyle(c)));
    }
    state.SetLabel(textLanguageTag(c.language));
}

// Glyphs already in the atlas: a caption laid out again (language or species change).
void BM_LayoutCaptionWarm(benchmark::State& state) {
    const Caption& c = Captions[state.range(0)];
    const std::string text = caption200(c.sentence);
    GlyphAtlas atlas(1024);
    TextLayouter layouter(fonts(), atlas);
    // This untimed layout fills the atlas, so the loop finds its glyphs there.
    layouter.layout(text, captionStyle(c));
    for (auto _ : state)
        benchmark::DoNotOptimize(layouter.layout(text, captionStyle(c)));
    state.SetLabel(textLanguageTag(c.language));
}

void BM_RenderCaptionToRgba(benchmark::State& state) {
    const Caption& c = Captions[state.range(0)];
    GlyphAtlas atlas(1024);
    TextLayouter layouter(fonts(), atlas);
    const TextLayout layout = layouter.layout(caption200(c.sentence), captionStyle(c));
    // The text wraps at 320 and is drawn 5 pixels in from the left and top, so 340 leaves room on
    // the right. The 10 extra rows cover the top offset and the fraction the cast drops.
    const int w = 340, h = static_cast<int>(layout.height) + 10;
    std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (auto _ : state) {
        renderTextToRgba(layout, atlas, rgba.data(), w, h, w * 4, 5, 5);
        // Makes the compiler treat the pixels as read, so it can't drop the drawing.
        benchmark::ClobberMemory();
    }
    state.SetLabel(textLanguageTag(c.language));
}

BENCHMARK(BM_LayoutCaptionCold)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutCaptionWarm)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderCaptionToRgba)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace
