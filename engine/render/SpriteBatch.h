#pragma once
// Textured, tinted quads in screen pixels (origin bottom-left), drawn over the 3D view in the
// order given, with straight alpha blending and optional clip rectangles. Alpha8 textures (glyph
// atlases) sample as white with their alpha, so the tint colors them.
//
// The renderer hands a batch to each overlay pass; quads are queued and drawn at flush() (which
// the renderer calls after each pass), so textures must live until the pass ends.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace bv {

class Texture;

class SpriteBatch {
public:
    SpriteBatch() = default;
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    // Starts drawing into the viewport (pixels of the bound framebuffer); quads are given in
    // pixels relative to its bottom-left corner.
    void begin(int x, int y, int width, int height);
    void end(); // flushes

    int width() const { return width_; }
    int height() const { return height_; }

    // `texture` null: a plain tinted rectangle. uv (0,0) is the texture's bottom-left.
    void draw(Texture* texture, Rect rect, Rect uv = {0, 0, 1, 1}, Color tint = Color::white());
    // Corners and their uvs in the order bottom-left, top-left, top-right, bottom-right.
    void drawQuad(Texture* texture, const Vec2 corners[4], const Vec2 uvs[4],
                  Color tint = Color::white());
    void fillRect(Rect rect, Color color) { draw(nullptr, rect, {0, 0, 1, 1}, color); }

    // Quads drawn while a clip is pushed are cut to it (intersected with the clips below it).
    void pushClip(Rect rect);
    void popClip();
    bool clipped() const { return !clips_.empty(); }

    void flush();

private:
    struct Vertex {
        float x, y, u, v;
        uint8_t color[4];
    };
    struct Batch {
        Texture* texture;
        int clip; // index into clipRects_, -1: none
        int first, count;
    };
    bool ensureGpu();

    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    std::vector<Rect> clips_;     // the stack, already intersected
    std::vector<Rect> clipRects_; // clips in use by the queued batches
    unsigned program_ = 0, vao_ = 0, vbo_ = 0;
    int projLoc_ = -1, texLoc_ = -1;
    unsigned long long generation_ = 0;
    unsigned white_ = 0;
};

} // namespace bv
