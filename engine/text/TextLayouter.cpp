/*
 * Turns a label's text into positioned lines and glyph quads. The text is parsed into styled
 * characters, split at line feeds, and each paragraph is shaped and wrapped before any line is
 * placed. The order matters, because each step reads what earlier ones left in the TextLayout:
 * line positions need the common ascent and line height, and alignment needs the final block
 * width. Measuring takes the same path and only leaves out the quads. Runs and line ranges count
 * characters from the start of their paragraph, so the paragraph's offset is added before looking
 * up a color or source byte.
 */
#include "engine/text/TextLayouter.h"

#include "engine/text/FontFace.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/LineBreaker.h"
#include "engine/text/Markup.h"
#include "engine/text/TextShaper.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace bv {
namespace {

// The part of one run that falls on one line. It points into the ShapedParagraph, which must
// outlive it.
struct Piece {
    const ShapedRun* run;
    int begin, end; // characters of the run on this line
};

// The runs of a line in visual order: the bidi rule that reverses every sequence at or above
// each level, from the highest level down to the lowest odd one.
std::vector<Piece> visualPieces(const ShapedParagraph& shaped, const LineRange& line) {
    std::vector<Piece> pieces;
    for (const ShapedRun& run : shaped.runs) {
        const int b = std::max(run.begin, line.begin);
        // Clipping stops at contentEnd, not end: characters between the two get no quads, though
        // addLines still counts them in the line's source range.
        const int e = std::min(run.end, line.contentEnd);
        if (b < e)
            pieces.push_back(Piece{&run, b, e});
    }
    if (pieces.empty())
        return pieces;
    int highest = 0, lowest = 255;
    for (const Piece& p : pieces) {
        highest = std::max(highest, p.run->level);
        lowest = std::min(lowest, p.run->level);
    }
    // Example: pieces A B C D E with levels 0 1 2 1 0 give highest 2 and lowestOdd 1. The pass for
    // level 2 reverses C alone, the pass for level 1 reverses B C D, and the result is A D C B E.
    // With level 0 throughout, the loop does not run. Only whole pieces move here, as the glyphs
    // inside a run are already in visual order.
    const int lowestOdd = (lowest % 2 == 1) ? lowest : lowest + 1;
    for (int level = highest; level >= lowestOdd; --level) {
        for (size_t i = 0; i < pieces.size();) {
            if (pieces[i].run->level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < pieces.size() && pieces[j].run->level >= level)
                ++j;
            std::reverse(pieces.begin() + static_cast<ptrdiff_t>(i),
                         pieces.begin() + static_cast<ptrdiff_t>(j));
            i = j;
        }
    }
    return pieces;
}

} // namespace

// chars is a view into the StyledText, which build keeps alive for as long as the paragraphs.
// Indices in shaped and lines count from begin.
struct TextLayouter::Paragraph {
    size_t begin = 0; // first character in the styled text
    std::u32string_view chars;
    ShapedParagraph shaped;
    std::vector<LineRange> lines;
};

void TextLayouter::appendQuads(const Paragraph& p, const LineRange& range, const StyledText& styled,
                               int pixelSize, const TextLine& line, std::vector<GlyphQuad>& quads) {
    float pen = line.x;
    for (const Piece& piece : visualPieces(p.shaped, range)) {
        const ShapedRun& run = *piece.run;
        for (const ShapedGlyph& g : run.glyphs) {
            const int cluster = static_cast<int>(g.cluster);
            // A run can span several lines, so its glyphs are picked by cluster. A skipped glyph
            // must not move the pen, since it takes no room on this line.
            if (cluster < piece.begin || cluster >= piece.end)
                continue;
            // Glyph 0 means the face lacks the character. Its advance was left at 0 by the shaper,
            // so it neither draws nor takes room.
            if (g.glyph != 0) {
                const AtlasGlyph& a =
                    atlas_.glyph(fonts_.face(run.face), run.face, g.glyph, pixelSize);
                if (a.page >= 0) {
                    GlyphQuad q;
                    // Only the drawn position is rounded; the pen keeps its fraction, so rounding
                    // errors do not add up along the line. Pen 10.4, xOffset 0.3 and left 1 give
                    // 11 + 1 = 12.
                    q.x0 = std::round(pen + g.xOffset) + static_cast<float>(a.left);
                    // yOffset and top count upwards while y grows downwards, hence the
                    // subtractions.
                    q.y0 = line.baseline - std::round(g.yOffset) - static_cast<float>(a.top);
                    q.x1 = q.x0 + static_cast<float>(a.width);
                    q.y1 = q.y0 + static_cast<float>(a.height);
                    const float s = 1.0f / static_cast<float>(atlas_.pageSize());
                    q.u0 = static_cast<float>(a.x) * s;
                    q.v0 = static_cast<float>(a.y) * s;
                    q.u1 = static_cast<float>(a.x + a.width) * s;
                    q.v1 = static_cast<float>(a.y + a.height) * s;
                    q.page = a.page;
                    const size_t index = p.begin + static_cast<size_t>(cluster);
                    q.color = styled.colors[index];
                    q.glyph = g.glyph;
                    q.face = run.face;
                    q.source = styled.sources[index];
                    quads.push_back(q);
                }
            }
            // The pen advances even when the glyph had no atlas page and gave no quad.
            pen += g.advance;
        }
    }
}

TextLayout TextLayouter::layout(std::string_view text, const TextStyle& style) {
    return build(text, style, true);
}

TextLayout TextLayouter::measure(std::string_view text, const TextStyle& style) {
    return build(text, style, false);
}

TextLayout TextLayouter::build(std::string_view text, const TextStyle& style, bool makeQuads) {
    TextLayout out;
    if (text.empty())
        return out;
    if (fonts_.faceCount() == 0) {
        fonts_.reportNoFonts();
        return out;
    }
    // Later steps take this clamped size, never style.pixelSize, so metrics, shaping and atlas
    // glyphs agree.
    const int pixelSize = std::clamp(style.pixelSize, 1, 512);
    const StyledText styled = Markup::parse(text, style.color, style.colorTags);
    // a text of nothing but tags has no lines at all
    if (styled.chars.empty())
        return out;

    std::set<int> usedFaces;
    std::vector<Paragraph> paragraphs =
        shapeParagraphs(styled.chars, style, pixelSize, usedFaces, out.missingGlyphs);
    setLineMetrics(usedFaces, style, pixelSize, out);
    addLines(paragraphs, styled, text.size(), out);
    // lineHeight already includes the spacing, so the one after the last line is taken off: 3
    // lines of 24 with spacing 4 give 72 - 4 = 68.
    out.height = static_cast<float>(out.lines.size()) * out.lineHeight - style.lineSpacing;
    alignLines(paragraphs, styled, style, pixelSize, makeQuads, out);
    return out;
}

std::vector<TextLayouter::Paragraph>
TextLayouter::shapeParagraphs(std::u32string_view all, const TextStyle& style, int pixelSize,
                              std::set<int>& usedFaces, int& missingGlyphs) {
    std::vector<Paragraph> paragraphs;
    for (size_t start = 0;;) {
        // With no line feed left, find returns npos and min turns it into the end of the text. A
        // text ending in a line feed still gets a last, empty paragraph: "a\n" gives "a" and "".
        const size_t stop = std::min(all.find(U'\n', start), all.size());
        Paragraph p;
        p.begin = start;
        p.chars = all.substr(start, stop - start);
        paragraphs.push_back(std::move(p));
        if (stop >= all.size())
            break;
        start = stop + 1;
    }
    for (Paragraph& p : paragraphs) {
        p.shaped = TextShaper::shape(fonts_, p.chars, style.language, style.direction, pixelSize);
        missingGlyphs += p.shaped.missingGlyphs;
        const size_t n = p.chars.size();
        std::vector<float> advances(n, 0.0f);
        std::vector<bool> clusterStart(n, false);
        for (const ShapedRun& run : p.shaped.runs) {
            if (run.face >= 0 && !run.glyphs.empty())
                usedFaces.insert(run.face);
            // Characters without glyphs have no cluster information, so each counts as its own
            // cluster, with advance 0.
            if (run.face < 0 || run.glyphs.empty()) {
                for (int i = run.begin; i < run.end; ++i)
                    clusterStart[static_cast<size_t>(i)] = true;
            }
            clusterStart[static_cast<size_t>(run.begin)] = true;
            for (const ShapedGlyph& g : run.glyphs) {
                // A cluster's whole advance goes to its first character. If characters 4 and 5
                // form one glyph 18 wide, advances[4] is 18, advances[5] stays 0 and
                // clusterStart[5] stays false.
                advances[g.cluster] += g.advance;
                clusterStart[g.cluster] = true;
            }
        }
        p.lines = LineBreaker::breakLines(p.chars, advances, clusterStart, style.maxWidth);
    }
    return paragraphs;
}

// usedFaces is taken by value, so the fallback face added here does not reach the caller's set.
void TextLayouter::setLineMetrics(std::set<int> usedFaces, const TextStyle& style, int pixelSize,
                                  TextLayout& out) {
    // When nothing was drawn with a face, as in a label of blank lines, the language's primary
    // face still gives the lines a height.
    if (usedFaces.empty()) {
        const int primary = fonts_.primaryFace(style.language);
        if (primary >= 0)
            usedFaces.insert(primary);
    }
    float ascent = 0, descent = 0, gap = 0;
    for (int face : usedFaces) {
        const FontMetrics m = fonts_.face(face).metrics(pixelSize);
        // The maxima are taken separately and may come from different faces: ascent 20 with
        // descent 5 and ascent 18 with descent 7, without gaps, make a line of 27.
        ascent = std::max(ascent, m.ascent);
        descent = std::max(descent, m.descent);
        gap = std::max(gap, m.lineGap);
    }
    out.ascent = std::ceil(ascent);
    out.lineHeight = std::ceil(ascent + descent + gap) + style.lineSpacing;
}

void TextLayouter::addLines(const std::vector<Paragraph>& paragraphs, const StyledText& styled,
                            size_t textSize, TextLayout& out) {
    const auto sourceAt = [&](size_t index) {
        // A range ending after the last character has no source entry, so it ends at the input's
        // size in bytes.
        return index < styled.sources.size() ? styled.sources[index]
                                             : static_cast<std::uint32_t>(textSize);
    };
    for (const Paragraph& p : paragraphs) {
        for (const LineRange& range : p.lines) {
            TextLine line;
            line.width = range.width;
            line.rightToLeft = p.shaped.rightToLeft;
            // The count of lines already added is this line's index. With ascent 20 and line
            // height 30 the baselines are 20, 50 and 80.
            line.baseline = out.ascent + static_cast<float>(out.lines.size()) * out.lineHeight;
            line.sourceBegin = sourceAt(p.begin + static_cast<size_t>(range.begin));
            line.sourceEnd = sourceAt(p.begin + static_cast<size_t>(range.end));
            out.width = std::max(out.width, line.width);
            out.lines.push_back(line);
        }
    }
}

void TextLayouter::alignLines(const std::vector<Paragraph>& paragraphs, const StyledText& styled,
                              const TextStyle& style, int pixelSize, bool makeQuads,
                              TextLayout& out) {
    size_t lineIndex = 0;
    for (const Paragraph& p : paragraphs) {
        for (const LineRange& range : p.lines) {
            // The loops must visit lines in the same order as addLines, because lineIndex is all
            // that pairs a range with its TextLine.
            TextLine& line = out.lines[lineIndex++];
            TextAlign align = style.align;
            if (align == TextAlign::Natural)
                align = line.rightToLeft ? TextAlign::Right : TextAlign::Left;
            if (align == TextAlign::Center)
                line.x = std::round((out.width - line.width) / 2);
            if (align == TextAlign::Right)
                line.x = std::round(out.width - line.width);
            // When only measuring, the quad range stays empty.
            line.quadBegin = line.quadEnd = static_cast<int>(out.quads.size());
            if (!makeQuads)
                continue;

            appendQuads(p, range, styled, pixelSize, line, out.quads);
            line.quadEnd = static_cast<int>(out.quads.size());
        }
    }
}

} // namespace bv
