/*
 * Makes the GPU side of an off-screen picture on demand. resize only records the new size and
 * drops the GPU objects; gpuHandle makes them again at the next use, and framebuffer goes through
 * it, so both match the current size. Without a live GL context both return 0.
 */
#include "engine/render/RenderTexture.h"

#include "engine/core/Log.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlFunctions.h"

namespace bv {

RenderTexture::RenderTexture(int width, int height, bool depth) : depth_(depth) {
    wrap_ = TextureWrapMode::Clamp;
    // A refused size becomes 1 x 1, so the object has a usable size from the start.
    if (!resize(width, height))
        resize(1, 1);
}

RenderTexture::~RenderTexture() {
    if (active_ == this)
        active_ = nullptr;
    releaseFramebuffer();
}

bool RenderTexture::resize(int width, int height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        Log::info("Render texture size " + std::to_string(width) + " x " + std::to_string(height) +
                  " is not possible");
        return false;
    }
    if (width == width_ && height == height_)
        return true;
    width_ = width;
    height_ = height;
    // The framebuffer goes first: releaseFramebuffer deletes its objects only while gpuCurrent()
    // holds, which ends once the texture is released.
    releaseFramebuffer();
    releaseGpuTexture();
    return true;
}

void RenderTexture::releaseFramebuffer() {
    if (gpuCurrent()) {
        if (fbo_)
            gl::DeleteFramebuffers(1, &fbo_);
        if (depthBuffer_)
            gl::DeleteRenderbuffers(1, &depthBuffer_);
    }
    fbo_ = depthBuffer_ = 0;
}

void RenderTexture::create() {
    releaseFramebuffer();
    makeGpuTexture();
    // Null pixels reserve storage only; the clear at the end gives it defined content.
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   nullptr);
    applySampler(false);
    gl::GenFramebuffers(1, &fbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glTexture_, 0);
    if (depth_) {
        gl::GenRenderbuffers(1, &depthBuffer_);
        gl::BindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                    depthBuffer_);
    }
    if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::info("Render texture \"" + name + "\" could not be made");
    gl::ClearColor(0, 0, 0, 0);
    gl::ClearDepth(1);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

unsigned RenderTexture::gpuHandle() {
    if (!GlContext::alive())
        return 0;
    if (!gpuCurrent()) {
        // create binds its own framebuffer. The caller may be in the middle of drawing to another
        // one, so that binding is restored.
        GLint previous = 0;
        gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        create();
        gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    } else if (samplerDirty_) {
        gl::BindTexture(GL_TEXTURE_2D, glTexture_);
        applySampler(false);
    }
    return glTexture_;
}

unsigned RenderTexture::framebuffer() {
    // Called for its side effect too: it makes fbo_ when needed.
    if (!gpuHandle())
        return 0;
    return fbo_;
}

} // namespace bv
