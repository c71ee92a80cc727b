#pragma once
// Lays out a label: mark-up, bidi, shaping, wrapping, alignment, and glyph quads from the atlas.
// Not thread-safe (it rasterises into the shared atlas); layouts stay valid until the atlas is
// cleared. A label whose text does not change should keep its layout rather than redo it.

#include "engine/text/TextLayout.h"
#include "engine/text/TextStyle.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bv {

class FontLibrary;
class GlyphAtlas;
struct LineRange;
struct StyledText;

class TextLayouter {
public:
    TextLayouter(FontLibrary& fonts, GlyphAtlas& atlas) : fonts_(fonts), atlas_(atlas) {}

    // Quads (rasterising new glyphs into the atlas) and lines.
    TextLayout layout(std::string_view text, const TextStyle& style);
    // Lines and size only; nothing is rasterised and the quads stay empty.
    TextLayout measure(std::string_view text, const TextStyle& style);

private:
    struct Paragraph;

    TextLayout build(std::string_view text, const TextStyle& style, bool makeQuads);
    // The steps of build, in order.
    // Shapes and wraps each paragraph (the text between line feeds); adds the faces it draws
    // with to usedFaces.
    std::vector<Paragraph> shapeParagraphs(std::u32string_view chars, const TextStyle& style,
                                           int pixelSize, std::set<int>& usedFaces,
                                           int& missingGlyphs);
    // One line height for the whole label, from the tallest face it uses.
    void setLineMetrics(std::set<int> usedFaces, const TextStyle& style, int pixelSize,
                        TextLayout& out);
    // The lines top to bottom, with their widths and the source bytes they show.
    static void addLines(const std::vector<Paragraph>& paragraphs, const StyledText& styled,
                         size_t textSize, TextLayout& out);
    // Each line's position for the alignment, and its quads when makeQuads is set.
    void alignLines(const std::vector<Paragraph>& paragraphs, const StyledText& styled,
                    const TextStyle& style, int pixelSize, bool makeQuads, TextLayout& out);
    // The quads of one line, left to right, starting at the line's pen position.
    void appendQuads(const Paragraph& paragraph, const LineRange& range, const StyledText& styled,
                     int pixelSize, const TextLine& line, std::vector<GlyphQuad>& quads);

    FontLibrary& fonts_;
    GlyphAtlas& atlas_;
};

} // namespace bv
