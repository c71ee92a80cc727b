/*
 * Queues quads as triangles and draws them in the order they came, with one vertex upload per
 * flush. begin() sets the viewport and empties the queue and the clip stack; draw() and drawQuad()
 * then append vertices to runs that share a texture and a clip. flush() turns each run into one
 * draw call, and makes the GL objects first if the context generation has none yet. It empties the
 * queue but leaves the clip stack, so drawing can go on under the same clips until end().
 */
#include "engine/render/SpriteBatch.h"

#include <algorithm>
#include <cmath>

#include "engine/render/GlContext.h"
#include "engine/render/GlFunctions.h"
#include "engine/render/Texture.h"

namespace bv {
namespace {

const char* SpriteVertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec4 u_proj;   // pixels to clip space: scale xy, offset zw
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_position * u_proj.xy + u_proj.zw, 0.0, 1.0);
}
)";

const char* SpriteFragment = R"(#version 330 core
uniform sampler2D u_tex;
in vec2 v_uv;
in vec4 v_color;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = texture(u_tex, v_uv) * v_color;
}
)";

// Adding 0.5 before the cut rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1 gives
// 255.5, cut to 255.
uint8_t byteOf(float v) {
    return static_cast<uint8_t>(clamp01(v) * 255.0f + 0.5f);
}

Rect intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width),
          y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that do not meet get size 0, not a negative one: x 0 to 10 against x 20 to 25
    // gives 10 - 20 = -10, raised to 0.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

} // namespace

SpriteBatch::~SpriteBatch() {
    if (generation_ == GlContext::generation() && GlContext::alive()) {
        if (program_)
            gl::DeleteProgram(program_);
        if (vao_)
            gl::DeleteVertexArrays(1, &vao_);
        if (vbo_)
            gl::DeleteBuffers(1, &vbo_);
        if (white_)
            gl::DeleteTextures(1, &white_);
    }
}

bool SpriteBatch::ensureGpu() {
    if (!GlContext::alive())
        return false;
    if (generation_ == GlContext::generation() && program_)
        return true;
    // Names from an earlier context are overwritten without being deleted, since they ended with
    // it.
    generation_ = GlContext::generation();
    unsigned vs = gl::compileShader(GL_VERTEX_SHADER, SpriteVertex, "Sprite shader");
    unsigned fs = gl::compileShader(GL_FRAGMENT_SHADER, SpriteFragment, "Sprite shader");
    program_ = gl::CreateProgram();
    gl::AttachShader(program_, vs);
    gl::AttachShader(program_, fs);
    gl::LinkProgram(program_);
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    projLoc_ = gl::GetUniformLocation(program_, "u_proj");
    texLoc_ = gl::GetUniformLocation(program_, "u_tex");
    gl::GenVertexArrays(1, &vao_);
    gl::GenBuffers(1, &vbo_);
    // The vertex array records the layout below together with the buffer bound at each
    // glVertexAttribPointer call, so both must be bound first.
    gl::BindVertexArray(vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(Vertex, u)));
    gl::EnableVertexAttribArray(2);
    // GL_TRUE maps the bytes 0 to 255 onto 0 to 1 for the shader's vec4.
    gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<void*>(offsetof(Vertex, color)));
    white_ = gl::makeWhiteTexture();
    return true;
}

void SpriteBatch::begin(int x, int y, int width, int height) {
    x_ = x, y_ = y, width_ = width, height_ = height;
    vertices_.clear();
    batches_.clear();
    clips_.clear();
    clipRects_.clear();
}

void SpriteBatch::end() {
    flush();
    clips_.clear();
}

void SpriteBatch::pushClip(Rect rect) {
    // Each entry is already cut by those below it, so drawing needs to look only at the top. An
    // empty result is pushed as well, which keeps pushes and pops paired.
    clips_.push_back(clips_.empty() ? rect : intersect(clips_.back(), rect));
}

void SpriteBatch::popClip() {
    if (!clips_.empty())
        clips_.pop_back();
}

void SpriteBatch::draw(Texture* texture, Rect r, Rect uv, Color tint) {
    const Vec2 corners[4] = {
        {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    const Vec2 uvs[4] = {{uv.x, uv.y},
                         {uv.x, uv.y + uv.height},
                         {uv.x + uv.width, uv.y + uv.height},
                         {uv.x + uv.width, uv.y}};
    drawQuad(texture, corners, uvs, tint);
}

void SpriteBatch::drawQuad(Texture* texture, const Vec2 corners[4], const Vec2 uvs[4], Color tint) {
    int clip = -1;
    if (!clips_.empty()) {
        if (clips_.back().width <= 0 || clips_.back().height <= 0)
            return;
        // Only the latest entry is compared, so clips A, B, A take three entries, while popping
        // and pushing an equal rectangle reuses one and does not split the run.
        if (clipRects_.empty() || !(clipRects_.back() == clips_.back()))
            clipRects_.push_back(clips_.back());
        clip = static_cast<int>(clipRects_.size()) - 1;
    }
    // Only the last run may grow; joining an earlier one with the same texture would change which
    // quad lies on top.
    if (batches_.empty() || batches_.back().texture != texture || batches_.back().clip != clip)
        batches_.push_back({texture, clip, static_cast<int>(vertices_.size()), 0});
    Vertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = {corners[i].x,
                corners[i].y,
                uvs[i].x,
                uvs[i].y,
                {byteOf(tint.r), byteOf(tint.g), byteOf(tint.b), byteOf(tint.a)}};
    // Two triangles that share the diagonal from bottom-left to top-right. Their winding does not
    // matter, as flush() turns culling off.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order)
        vertices_.push_back(v[i]);
    batches_.back().count += 6;
}

void SpriteBatch::flush() {
    // Without a context or a viewport area the queued quads are dropped, so they neither pile up
    // nor keep texture pointers.
    if (batches_.empty() || !ensureGpu() || width_ <= 0 || height_ <= 0) {
        vertices_.clear();
        batches_.clear();
        clipRects_.clear();
        return;
    }
    gl::Viewport(x_, y_, width_, height_);
    gl::Disable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    // Alpha has its own source factor of one, so the target collects coverage: 0.5 drawn over 0
    // leaves 0.5, where GL_SRC_ALPHA would leave 0.25.
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::UseProgram(program_);
    // Maps 0 to -1 and the full size to 1: with width 200, x = 50 becomes 50 * 0.01 - 1 = -0.5.
    gl::Uniform4f(projLoc_, 2.0f / width_, 2.0f / height_, -1, -1);
    gl::Uniform1i(texLoc_, 0);
    gl::BindVertexArray(vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                   vertices_.data(), GL_STREAM_DRAW);
    gl::ActiveTexture(GL_TEXTURE0);
    for (const Batch& b : batches_) {
        // gpuHandle() may create or refresh the GL texture, so it runs before the bind that the
        // draw relies on.
        unsigned tex = b.texture ? b.texture->gpuHandle() : white_;
        gl::BindTexture(GL_TEXTURE_2D, tex ? tex : white_);
        if (b.clip >= 0) {
            const Rect& c = clipRects_[b.clip];
            // Rounds outwards so that partly covered pixels stay: x 10.5 with width 5 spans 10 to
            // 16, giving cw = 6. glScissor counts from the framebuffer's corner, hence x_ and y_.
            int cx = static_cast<int>(std::floor(c.x)), cy = static_cast<int>(std::floor(c.y));
            int cw = static_cast<int>(std::ceil(c.x + c.width)) - cx;
            int ch = static_cast<int>(std::ceil(c.y + c.height)) - cy;
            gl::Enable(GL_SCISSOR_TEST);
            gl::Scissor(x_ + cx, y_ + cy, std::max(0, cw), std::max(0, ch));
        } else {
            gl::Disable(GL_SCISSOR_TEST);
        }
        gl::DrawArrays(GL_TRIANGLES, b.first, b.count);
    }
    // The scissor test and the depth mask also limit glClear, so both are put back; blending stays
    // on, depth test and culling off.
    gl::Disable(GL_SCISSOR_TEST);
    gl::DepthMask(GL_TRUE);
    vertices_.clear();
    batches_.clear();
    clipRects_.clear();
}

} // namespace bv
