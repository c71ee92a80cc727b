/*
 * Draws a layout's quads into an RGBA buffer by blending each glyph's atlas coverage over what is
 * there. Quads are turned back into whole pixels and copied one texel to one pixel, without
 * scaling.
 */
#include "engine/text/TextRenderer.h"

#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace bv {

void renderTextToRgba(const TextLayout& layout, const GlyphAtlas& atlas, std::uint8_t* pixels,
                      int width, int height, int stride, int originX, int originY) {
    const int pageSize = atlas.pageSize();
    for (const GlyphQuad& q : layout.quads) {
        if (q.page < 0 || q.page >= atlas.pageCount())
            continue;
        const std::uint8_t* page = atlas.pagePixels(q.page);
        const int qx = originX + static_cast<int>(std::lround(q.x0));
        const int qy = originY + static_cast<int>(std::lround(q.y0));
        const int qw = static_cast<int>(std::lround(q.x1 - q.x0));
        const int qh = static_cast<int>(std::lround(q.y1 - q.y0));
        // Undoes the normalising done by the layouter: u0 of 0.25 on a 1024 page is column 256.
        const int ax = static_cast<int>(std::lround(q.u0 * static_cast<float>(pageSize)));
        const int ay = static_cast<int>(std::lround(q.v0 * static_cast<float>(pageSize)));
        // Clipping moves the source along with the target. With qx at -3 drawing starts at x 0,
        // which reads the glyph's fourth column, src[3].
        const int x0 = std::max(0, qx), x1 = std::min(width, qx + qw);
        const int y0 = std::max(0, qy), y1 = std::min(height, qy + qh);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* src = page + static_cast<size_t>(ay + y - qy) * pageSize + ax;
            std::uint8_t* dst = pixels + static_cast<size_t>(y) * stride;
            for (int x = x0; x < x1; ++x) {
                const float a = static_cast<float>(src[x - qx]) * static_cast<float>(q.color.a) /
                                (255.0f * 255.0f);
                // Skipping empty coverage also keeps outA above 0 for the division in blend.
                if (a <= 0)
                    continue;
                std::uint8_t* d = dst + static_cast<size_t>(x) * 4;
                const float da = static_cast<float>(d[3]) / 255.0f;
                const float outA = a + da * (1 - a);
                const auto blend = [&](std::uint8_t s, std::uint8_t c) {
                    // Dividing by outA keeps the color straight, not premultiplied. White at a =
                    // 0.5 over a fully transparent pixel stays 255 and gets alpha 128.
                    const float v =
                        (static_cast<float>(s) * a + static_cast<float>(c) * da * (1 - a)) / outA;
                    return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
                };
                d[0] = blend(q.color.r, d[0]);
                d[1] = blend(q.color.g, d[1]);
                d[2] = blend(q.color.b, d[2]);
                d[3] = static_cast<std::uint8_t>(std::clamp(outA * 255.0f + 0.5f, 0.0f, 255.0f));
            }
        }
    }
}

} // namespace bv
