#pragma once
// A picture with CPU pixels and a lazily made GPU copy.
//
// Row order: row 0 of the pixels is the BOTTOM row of the picture (OpenGL's order, and the order
// readPixels gives), unlike bv::Image whose row 0 is the top. toImage()/fromImage() convert; PNG
// and JPEG go through them, so files stay upright.
//
// Lifecycle: change pixels (setPixel, setPixels32, rawPixels, readPixels, loadImage), then
// apply() to have the next draw upload them. apply(..., makeNoLongerReadable = true) releases the
// CPU copy once uploaded (at once when a renderer runs, else at the first draw); from then on the
// pixel accessors fail with a log line and only drawing is possible.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace bv {

struct Image;
class RenderTexture;

enum class TextureFormat { RGBA8, RGB8, Alpha8 };

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    constexpr bool operator==(const Color32&) const = default;
};

class Texture2D : public Texture {
public:
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA8,
              bool mipmaps = true);
    ~Texture2D() override;

    static int bytesPerPixel(TextureFormat format);
    // Bytes of a picture of that size with, when `mipmaps`, every smaller level down to 1 x 1.
    static size_t bytesWithLevels(int width, int height, TextureFormat format, bool mipmaps);

    TextureFormat format() const { return format_; }
    bool hasMipmaps() const { return mipmaps_; }
    int mipmapCount() const;
    bool isReadable() const { return readable_; }

    // New size and format; the pixels become transparent black. False for a bad size.
    bool reinitialize(int width, int height, TextureFormat format, bool mipmaps);

    // The pixels in this texture's format, bottom row first; empty when not readable.
    std::span<uint8_t> rawPixels();
    std::span<const uint8_t> rawPixels() const;
    // Replaces every pixel from bytes in this texture's format (width x height x bytesPerPixel).
    bool loadRawTextureData(std::span<const uint8_t> bytes);

    Color32 getPixel32(int x, int y) const; // clamped to the edges; black when not readable
    Color getPixel(int x, int y) const;
    void setPixel(int x, int y, Color c); // outside the texture: ignored
    std::vector<Color32> getPixels32() const;
    bool setPixels32(std::span<const Color32> pixels); // width x height, bottom row first
    std::vector<Color> getPixels() const;
    bool setPixels(std::span<const Color> pixels);

    void apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);

    // Makes the smaller levels from the pixels now, on the CPU (2x2 box filter, each level half
    // the one above, rounded down, down to 1 x 1). Needs no renderer, so a worker thread may call
    // it while the texture is its own; the next upload sends these levels instead of having the
    // driver make them on the GL thread. Any change of the pixels afterwards drops them. False
    // without mipmaps or when not readable.
    bool buildMipmaps();
    bool hasCpuMipmaps() const { return mipBytes_ != 0; }
    // The CPU copy of one level (0: the pixels), bottom row first; empty when not held.
    std::span<const uint8_t> cpuLevel(int level) const;

    // A picture read only once it is wanted: prepare(), or the frame after its first draw (that
    // draw shows it white). Until then the texture has its size but no pixels and is not
    // readable; `load` fills it (loadImage, apply...) and returns false to leave it white. For a
    // picture a scene names but may replace before it is ever shown, as a dinosaur's uncolored
    // page the frame before its coloring comes. Main thread only.
    void deferLoad(int width, int height, std::function<bool(Texture2D&)> load);
    bool isDeferred() const { return static_cast<bool>(deferred_); }
    // Runs a deferred load now; true when there was none left to run or it succeeded.
    bool prepare();
    // Prepares every deferred texture drawn since the last call and still alive; the renderer
    // calls it before each frame.
    static void prepareDrawn();

    // The size shrinkToFit(maxSide) gives a picture of width x height.
    static void fittedSize(int& width, int& height, int maxSide);

    // Halves the pixels (each the mean of a 2 x 2 block, as the first mipmap level is made)
    // until neither side is above `maxSide`: a picture drawn a few hundred pixels wide needs
    // nothing like 2000. True when the texture fits now; false when not readable or maxSide < 1.
    bool shrinkToFit(int maxSide);

    // Copies `source` (pixels, origin bottom-left) of the active render texture, or of the screen
    // when none is active, into this texture with its bottom-left at (destX, destY). Valid for the
    // screen after the frame has been rendered (end-of-frame routines). Parts outside either
    // picture are left alone. False (and a log line) without a renderer or when not readable.
    bool readPixels(Rect source, int destX, int destY, bool recalculateMipmaps = true);

    std::vector<uint8_t> encodeToPNG() const; // empty (and a log line) when not readable
    // Decodes PNG or JPEG bytes; the picture decides size and format (RGBA8 or RGB8). On failure
    // logs a line and leaves the texture unchanged.
    bool loadImage(std::span<const uint8_t> bytes, bool markNonReadable = false);

    // Upright copies (row 0 = top). Alpha8 becomes white with that alpha.
    Image toImage() const;
    bool fromImage(const Image& image);
    bool fromImage(Image&& image); // takes the pixel buffer over

    unsigned gpuHandle() override;

    // While one lives on the render thread, the CPU copies that uploads release there are set
    // aside and freed by release() (or at its end), and the allocator keeps what is freed until
    // then instead of handing it back to the system. A loader uploading picture after picture
    // decides this way which of its next allocations gets the memory: with a software
    // rasterizer the next texture's storage, which the render thread would otherwise have to
    // take fresh from the system, page by page.
    class ReleaseBatch {
    public:
        ReleaseBatch();
        ~ReleaseBatch(); // release(), then the free memory goes back to the system
        ReleaseBatch(const ReleaseBatch&) = delete;
        ReleaseBatch& operator=(const ReleaseBatch&) = delete;
        void release(); // frees what was set aside

    private:
        friend class Texture2D;
        std::vector<std::vector<uint8_t>> kept_;
        ReleaseBatch* outer_;
    };

    // Hands the allocator's free memory back to the system.
    static void trimFreedMemory();

    // Bytes held on the CPU now (0 once released).
    size_t cpuBytes() const { return pixels_.capacity() + mipBytes_; }

private:
    friend class RenderTexture;
    void upload();
    void uploadLevels(bool fresh);
    void dropCpuMipmaps() {
        mipChain_.reset();
        mipBytes_ = 0;
    }

    TextureFormat format_;
    bool mipmaps_;
    bool readable_ = true;
    bool releaseAfterUpload_ = false;
    bool contentDirty_ = true;
    bool mipmapsDirty_ = true;
    int gpuWidth_ = 0, gpuHeight_ = 0;
    TextureFormat gpuFormat_ = TextureFormat::RGBA8;
    std::vector<uint8_t> pixels_;
    std::unique_ptr<uint8_t[]> mipChain_;      // levels 1.. one after another, bottom row first
    std::function<bool(Texture2D&)> deferred_; // the pixels still to read (deferLoad)
    bool drawnDeferred_ = false;               // drawn white, waiting for prepareDrawn()
    size_t mipBytes_ = 0;
};

} // namespace bv
