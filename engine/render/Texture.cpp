/*
 * Holds the sampling settings and the GL texture name that the concrete textures share. The name
 * is stored with the context generation that made it, and counts as current only while that
 * context runs. The setters make no GL calls; they mark the sampler dirty, and applySampler()
 * writes the settings to the bound texture.
 */
#include "engine/render/Texture.h"

#include "engine/render/GlContext.h"
#include "engine/render/GlFunctions.h"

namespace bv {

Texture::~Texture() {
    releaseGpuTexture();
}

void Texture::setWrapMode(TextureWrapMode mode) {
    if (mode == wrap_)
        return;
    wrap_ = mode;
    samplerDirty_ = true;
}

void Texture::setFilterMode(FilterMode mode) {
    if (mode == filter_)
        return;
    filter_ = mode;
    samplerDirty_ = true;
}

bool Texture::gpuCurrent() const {
    return glTexture_ != 0 && glGeneration_ == GlContext::generation() && GlContext::alive();
}

unsigned Texture::makeGpuTexture() {
    releaseGpuTexture();
    gl::GenTextures(1, &glTexture_);
    glGeneration_ = GlContext::generation();
    gl::BindTexture(GL_TEXTURE_2D, glTexture_);
    // A new GL texture starts with default parameters, so the settings must be applied again.
    samplerDirty_ = true;
    return glTexture_;
}

void Texture::releaseGpuTexture() {
    // A stale name is just forgotten, as its number may belong to another texture in the new
    // context.
    if (gpuCurrent())
        gl::DeleteTextures(1, &glTexture_);
    glTexture_ = 0;
    glGeneration_ = 0;
}

void Texture::applySampler(bool hasMipmaps) {
    GLint wrap = wrap_ == TextureWrapMode::Repeat  ? GL_REPEAT
                 : wrap_ == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE
                                                   : GL_MIRRORED_REPEAT;
    GLint mag = filter_ == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    // A mipmap filter on a texture without a full mipmap chain makes it incomplete, so Trilinear
    // then falls back to GL_LINEAR.
    GLint min = mag;
    if (hasMipmaps)
        min = filter_ == FilterMode::Point      ? GL_NEAREST_MIPMAP_NEAREST
              : filter_ == FilterMode::Bilinear ? GL_LINEAR_MIPMAP_NEAREST
                                                : GL_LINEAR_MIPMAP_LINEAR;
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    samplerDirty_ = false;
}

} // namespace bv
