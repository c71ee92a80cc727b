#pragma once
// A color picture with a depth buffer that cameras draw into and materials sample, made on the
// GPU when first used. Pixels (origin bottom-left) are read back with Texture2D::readPixels while
// the render texture is the active one.

#include "engine/render/Texture.h"

namespace bv {

class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, bool depth = true);
    ~RenderTexture() override;

    // New size (the content is lost); false for a bad size.
    bool resize(int width, int height);
    bool hasDepth() const { return depth_; }

    unsigned gpuHandle() override; // the color texture
    unsigned framebuffer();        // 0 without a renderer

    // The render texture readPixels reads from; null for the screen.
    static RenderTexture* active() { return active_; }
    static void setActive(RenderTexture* rt) { active_ = rt; }

private:
    void create();
    void releaseFramebuffer();

    bool depth_;
    unsigned fbo_ = 0, depthBuffer_ = 0;
    static inline RenderTexture* active_ = nullptr;
};

} // namespace bv
