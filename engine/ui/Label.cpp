/*
 * Lays text out at screen resolution and draws it as quads from the renderer's atlas pages. draw()
 * uses layoutAt(), while printedSize() and lineCount() share a separate measurement at scale 1, so
 * measuring and drawing don't evict each other's cached result. keyFor() gathers what a result
 * depends on and styleOf() reads only that key, so a new style setting has to pass through both to
 * take effect.
 */
#include "engine/ui/Label.h"

#include <cmath>

#include "engine/render/SpriteBatch.h"
#include "engine/text/TextEngine.h"
#include "engine/ui/UI.h"
#include "engine/ui/UILayout.h"
#include "engine/ui/UIRenderer.h"
#include "engine/ui/UITypes.h"

namespace bv {
namespace {

std::uint8_t byteOf(float v) {
    // Clamping first prevents overflow; adding 0.5 rounds to nearest, so 0.5 becomes 128.
    return static_cast<std::uint8_t>(clamp01(v) * 255.0f + 0.5f);
}

TextAlign alignOf(TextAlignment a) {
    switch (a) {
    case TextAlignment::Left:
        return TextAlign::Left;
    case TextAlignment::Right:
        return TextAlign::Right;
    case TextAlignment::Center:
        break;
    }
    return TextAlign::Center;
}

} // namespace

void registerLabelType() {
    registerUiTypes();
}

Label::Key Label::keyFor(Vec2 scale, bool measured) const {
    Key k;
    k.text = text;
    // fontSize 32 at scale 1.5 gives 48; the minimum of 1 covers scales that would round to 0.
    k.pixelSize = std::max(1, static_cast<int>(std::lround(fontSize * std::abs(scale.y))));
    k.maxWidth = maxWidth > 0 ? maxWidth * std::abs(scale.x) : 0;
    k.lineSpacing = lineSpacing * std::abs(scale.y);
    k.alignment = alignment;
    // Resolving the default here means that changing it also changes the key and renews the
    // layout.
    k.language = language == TextLanguage::Unspecified ? UI::defaultLanguage() : language;
    // Quads carry this color, so a new color means a new layout. The tint stays out of the key and
    // is applied in draw().
    k.color = {byteOf(color.r), byteOf(color.g), byteOf(color.b), byteOf(color.a)};
    k.colorTags = colorTags;
    // A changed generation makes older keys unequal, which discards layouts made before it.
    k.generation = UI::textGeneration();
    k.measured = measured;
    return k;
}

TextStyle Label::styleOf(const Key& k) const {
    TextStyle s;
    s.pixelSize = k.pixelSize;
    s.maxWidth = k.maxWidth;
    s.align = alignOf(k.alignment);
    s.language = k.language;
    s.color = k.color;
    s.colorTags = k.colorTags;
    s.lineSpacing = k.lineSpacing;
    return s;
}

// The returned reference points at the cache, so a later call with another scale or changed text
// overwrites what it shows.
const TextLayout& Label::layoutAt(Vec2 scale) {
    Key k = keyFor(scale, false);
    if (!hasLayout_ || !(k == layoutKey_)) {
        layout_ = UI::text().layout(k.text, styleOf(k));
        layoutKey_ = std::move(k);
        hasLayout_ = true;
    }
    return layout_;
}

Vec2 Label::printedSize() {
    Key k = keyFor({1, 1}, true);
    if (!hasMeasure_ || !(k == measureKey_)) {
        measure_ = UI::text().measure(k.text, styleOf(k));
        measureKey_ = std::move(k);
        hasMeasure_ = true;
    }
    return {measure_.width, measure_.height};
}

int Label::lineCount() {
    // Called to bring measure_ up to date; its return value is not needed.
    printedSize();
    return static_cast<int>(measure_.lines.size());
}

void Label::draw(SpriteBatch& batch, UIRenderer& renderer, const UIElement& element) {
    if (text.empty())
        return;
    const TextLayout& l = layoutAt(element.scale);
    if (l.quads.empty())
        return;
    const Rect& r = element.screen;
    float left = r.x;
    if (alignment == TextAlignment::Center)
        left = r.x + (r.width - l.width) / 2;
    else if (alignment == TextAlignment::Right)
        left = r.x + r.width - l.width;
    // top is the block's upper edge, with y growing upward. In a rectangle from 0 to 100, a 40
    // high block set to Middle gets top 70, leaving 30 on both sides.
    float top = r.y + r.height;
    if (verticalAlignment == VerticalAlignment::Middle)
        top = r.y + (r.height + l.height) / 2;
    else if (verticalAlignment == VerticalAlignment::Bottom)
        top = r.y + l.height;
    // whole pixels keep the glyphs as sharp as they were rasterised
    left = std::round(left);
    top = std::round(top);
    const Color tint = this->tint();
    for (const GlyphQuad& q : l.quads) {
        if (q.page < 0)
            continue;
        Texture* page = renderer.atlasPage(q.page);
        if (!page)
            continue;
        // Glyph offsets run down from the top, hence the subtraction. Corners and uvs must keep
        // the same order or the glyph is drawn distorted.
        const Vec2 corners[4] = {{left + q.x0, top - q.y1},
                                 {left + q.x0, top - q.y0},
                                 {left + q.x1, top - q.y0},
                                 {left + q.x1, top - q.y1}};
        const Vec2 uvs[4] = {{q.u0, q.v1}, {q.u0, q.v0}, {q.u1, q.v0}, {q.u1, q.v1}};
        const Color c{q.color.r / 255.0f * tint.r, q.color.g / 255.0f * tint.g,
                      q.color.b / 255.0f * tint.b, q.color.a / 255.0f * tint.a};
        batch.drawQuad(page, corners, uvs, c);
    }
}

} // namespace bv
