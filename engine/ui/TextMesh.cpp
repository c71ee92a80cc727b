/*
 * Draws text placed in the 3D scene by projecting each glyph's corners to the screen and handing
 * the quads to the sprite batch. Enabled objects register in an instance list, which UIRenderer
 * walks to call draw. Drawing and measuring both go through layout, which keeps its last result
 * and redoes the work only when an input differs.
 */
#include "engine/ui/TextMesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteBatch.h"
#include "engine/text/TextEngine.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIRenderer.h"

namespace bv {
namespace {

// Adding a half rounds to the nearest step instead of down: 0.5 becomes 128, and 1 stays 255.
std::uint8_t byteOf(float v) {
    return static_cast<std::uint8_t>(clamp01(v) * 255.0f + 0.5f);
}

bool sameStyle(const TextStyle& a, const TextStyle& b) {
    return a.pixelSize == b.pixelSize && a.maxWidth == b.maxWidth && a.align == b.align &&
           a.language == b.language && a.color == b.color && a.lineSpacing == b.lineSpacing;
}

} // namespace

void TextMesh::onEnable() {
    InstanceList<TextMesh>::add(this);
}
void TextMesh::onDisable() {
    InstanceList<TextMesh>::remove(this);
}
// The public fields can be written directly, so nothing marks the layout stale; each call compares
// the current values with those last used. The returned reference is to the cached member, which a
// later call may overwrite.
const TextLayout& TextMesh::layout() {
    TextStyle s;
    s.pixelSize = std::max(1, fontSize);
    s.maxWidth = maxWidth;
    s.align = alignment == TextAlignment::Left    ? TextAlign::Left
              : alignment == TextAlignment::Right ? TextAlign::Right
                                                  : TextAlign::Center;
    s.language = language == TextLanguage::Unspecified ? UI::defaultLanguage() : language;
    s.color = {byteOf(color.r), byteOf(color.g), byteOf(color.b), byteOf(color.a)};
    // The generation check catches a replaced text engine, whose glyph pages would no longer match
    // the cached quads.
    if (!hasLayout_ || laidOutText_ != text || !sameStyle(s, laidOutStyle_) ||
        generation_ != UI::textGeneration()) {
        layout_ = UI::text().layout(text, s);
        laidOutText_ = text;
        laidOutStyle_ = s;
        generation_ = UI::textGeneration();
        hasLayout_ = true;
    }
    return layout_;
}

Vec2 TextMesh::printedSize() {
    const TextLayout& l = layout();
    return {l.width, l.height};
}

void TextMesh::draw(SpriteBatch& batch, UIRenderer& renderer) {
    if (text.empty())
        return;
    Camera* cam = camera ? camera : Camera::main();
    if (!cam || !cam->isActiveAndEnabled())
        return;
    const TextLayout& l = layout();
    if (l.quads.empty())
        return;

    // Places the text block's top-left corner relative to the object, with y up. A centred,
    // middle-anchored 200x40 block starts at (-100, 20).
    float left = -l.width / 2, top = l.height / 2;
    if (alignment == TextAlignment::Left)
        left = 0;
    else if (alignment == TextAlignment::Right)
        left = -l.width;
    if (anchor == VerticalAlignment::Top)
        top = 0;
    else if (anchor == VerticalAlignment::Bottom)
        top = l.height;

    const Transform& t = transform();
    const Vec3 origin = t.position();
    const Vec3 scale = t.lossyScale();
    Vec3 right = t.right(), up = t.up();
    // Only the axes come from the camera; position and scale remain the object's.
    if (billboard) {
        right = cam->transform().right();
        up = cam->transform().up();
    }
    // Reports false for a point not beyond the near plane, where the projection gives no usable
    // screen position.
    auto project = [&](float x, float y, Vec2& out) {
        const Vec3 world =
            origin + right * (x * characterSize * scale.x) + up * (y * characterSize * scale.y);
        const Vec3 s = cam->worldToScreenPoint(world);
        out = {s.x, s.y};
        return s.z > cam->nearClip;
    };
    for (const GlyphQuad& q : l.quads) {
        if (q.page < 0)
            continue;
        Texture* page = renderer.atlasPage(q.page);
        if (!page)
            continue;
        Vec2 corners[4];
        // Corners run bottom-left, top-left, top-right, bottom-right. Layout y grows downward,
        // hence the subtraction from top. One corner too near the camera drops the whole glyph, as
        // quads are not clipped.
        if (!project(left + q.x0, top - q.y1, corners[0]) ||
            !project(left + q.x0, top - q.y0, corners[1]) ||
            !project(left + q.x1, top - q.y0, corners[2]) ||
            !project(left + q.x1, top - q.y1, corners[3]))
            continue;
        // Same order as the corners: y1 is the glyph's lower edge, so it pairs with v1.
        const Vec2 uvs[4] = {{q.u0, q.v1}, {q.u0, q.v0}, {q.u1, q.v0}, {q.u1, q.v1}};
        const Color c{q.color.r / 255.0f, q.color.g / 255.0f, q.color.b / 255.0f,
                      q.color.a / 255.0f};
        batch.drawQuad(page, corners, uvs, c);
    }
}

} // namespace bv
