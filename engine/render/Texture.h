#pragma once
// What a material can sample: a Texture2D (pixels from the CPU) or a RenderTexture (drawn by a
// camera). Size, wrap mode and filter are common to both.
//
// GPU copies are made lazily, on the main thread, the first time the texture is drawn while a
// renderer runs. A texture outliving its renderer just drops the stale GPU copy. Textures may be
// made and filled on worker threads, but the last owner must let go on the main thread while a
// renderer runs (the GPU copy is deleted there).

#include <string>

namespace bv {

enum class TextureWrapMode { Repeat, Clamp, Mirror };
enum class FilterMode { Point, Bilinear, Trilinear };

class Texture {
public:
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    std::string name;

    int width() const { return width_; }
    int height() const { return height_; }

    TextureWrapMode wrapMode() const { return wrap_; }
    void setWrapMode(TextureWrapMode mode);
    FilterMode filterMode() const { return filter_; }
    void setFilterMode(FilterMode mode);

    // The OpenGL texture name, creating or refreshing the GPU copy first; 0 without a renderer.
    virtual unsigned gpuHandle() = 0;

protected:
    Texture() = default;
    bool gpuCurrent() const;   // the GPU copy belongs to the running context
    unsigned makeGpuTexture(); // a fresh GL texture bound to TEXTURE_2D
    void releaseGpuTexture();
    void applySampler(bool hasMipmaps); // with the texture bound

    int width_ = 0, height_ = 0;
    TextureWrapMode wrap_ = TextureWrapMode::Repeat;
    FilterMode filter_ = FilterMode::Bilinear;
    bool samplerDirty_ = true;
    unsigned glTexture_ = 0;
    unsigned long long glGeneration_ = 0;
};

} // namespace bv
