/*
 * Holds a texture's pixels in CPU memory and copies them to OpenGL when a draw asks for the
 * handle. Pixel edits stay on the CPU until a dirty flag is set, mostly by apply(); gpuHandle()
 * then runs upload(), which makes new storage or overwrites the old, sends the levels and, if
 * asked, frees the CPU copy. Smaller levels come from the chain buildMipmaps() made, or else from
 * the driver. A deferred texture has a size but no pixels: gpuHandle() lists it when drawn, and
 * prepareDrawn() later runs its loader.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/core/InstanceList.h"
#include "engine/core/Log.h"
#include "engine/image/ImageCodec.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlFunctions.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"

namespace bv {
namespace {

// the render thread's innermost Texture2D::ReleaseBatch
thread_local Texture2D::ReleaseBatch* g_releaseBatch = nullptr;

// Tested before a buffer is sized, so the width x height products in this code start from sides of
// at least 1.
bool sizeOk(int w, int h) {
    return w > 0 && h > 0 && w <= MaxImageSide && h <= MaxImageSide;
}

// "Texture \"name\"" or "A texture" for the unnamed ones made in code
std::string label(const std::string& name) {
    return name.empty() ? std::string("A texture") : "Texture \"" + name + "\"";
}

// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut to 255. Without
// the clamp the cast would be undefined for values outside the byte range.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(clamp01(v) * 255.0f + 0.5f);
}

struct GlFormat {
    GLint internal;
    GLenum format;
};
// Alpha8 is stored in the red channel, as core profiles have no alpha-only format; the swizzle set
// in upload() turns it back into alpha.
GlFormat glFormatOf(TextureFormat f) {
    switch (f) {
    case TextureFormat::RGB8:
        return {GL_RGB8, GL_RGB};
    case TextureFormat::Alpha8:
        return {GL_R8, GL_RED};
    default:
        return {GL_RGBA8, GL_RGBA};
    }
}

// rows of `bytes` each, reversed in place
void flipRows(uint8_t* data, size_t rowBytes, int rows) {
    std::vector<uint8_t> tmp(rowBytes);
    // The two indices meet in the middle, so an odd count leaves its centre row alone: of 5 rows,
    // 0 and 4 then 1 and 3 are swapped.
    for (int top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = data + static_cast<size_t>(top) * rowBytes;
        uint8_t* b = data + static_cast<size_t>(bottom) * rowBytes;
        std::memcpy(tmp.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, tmp.data(), rowBytes);
    }
}

// The lower bound of 1 keeps a narrow picture going after its short side runs out: 8 x 2 becomes 4
// x 1, 2 x 1, then 1 x 1.
int levelSide(int side, int level) {
    return std::max(1, side >> level);
}

// levels down to 1 x 1
int levelCount(int width, int height) {
    // The longer side decides: 300 x 20 goes 300, 150, 75, 37, 18, 9, 4, 2, 1, which is 9 levels.
    int levels = 1;
    for (int s = std::max(width, height); s > 1; s >>= 1)
        ++levels;
    return levels;
}

// One level from the one above: each pixel the rounded mean of a 2 x 2 block (a 2 x 1 or
// 1 x 2 block once a side is down to 1); an odd last row or column is left out, as levels
// round down.
void halveLevel(const uint8_t* src, int sw, int sh, uint8_t* dst, int bpp) {
    const int dw = std::max(1, sw / 2), dh = std::max(1, sh / 2);
    const size_t srcRow = static_cast<size_t>(sw) * bpp, dstRow = static_cast<size_t>(dw) * bpp;
    const int dx = sw > 1 ? bpp : 0; // step to the right-hand pixel of a block
    for (int y = 0; y < dh; ++y) {
        // With a height of 1 both pointers land on row 0, so its pixels count twice and dividing
        // by 4 still gives the mean: 10 and 21 side by side sum to 62, plus 2 is 64, giving 16.
        const uint8_t* r0 = src + static_cast<size_t>(std::min(2 * y, sh - 1)) * srcRow;
        const uint8_t* r1 = src + static_cast<size_t>(std::min(2 * y + 1, sh - 1)) * srcRow;
        uint8_t* out = dst + static_cast<size_t>(y) * dstRow;
        int x = 0;
#ifdef __SSE2__
        if (bpp == 4 && sw > 1) {
            // two RGBA pixels out of four in each row per step, exact in 16 bits
            const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
            // Each step loads 16 bytes, source pixels 2x to 2x + 3. The bound x + 2 <= dw keeps
            // the last of them inside the row, also when the source width is odd.
            for (; x + 2 <= dw; x += 2) {
                __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 8 * x));
                __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 8 * x));
                // Adds the two rows column by column, widened to 16 bits: lo gets pixels 0 and 1,
                // hi pixels 2 and 3. The largest later sum, 4 * 255 + 2 = 1022, cannot overflow.
                __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
                __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
                // Regroups to pixels 0 and 2 on the left and 1 and 3 on the right, so that one
                // addition joins the horizontal neighbours of both blocks.
                __m128i left = _mm_unpacklo_epi64(lo, hi), right = _mm_unpackhi_epi64(lo, hi);
                __m128i sum = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(left, right), two), 2);
                // Stores just the low 8 bytes, the two finished pixels, so nothing past them is
                // overwritten.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x),
                                 _mm_packus_epi16(sum, sum));
            }
        }
#endif
        // Takes the last pixel when dw is odd, and the whole row for the 1 and 3 byte formats, for
        // sources one pixel wide and where SSE2 is absent.
        for (; x < dw; ++x) {
            const uint8_t* a = r0 + static_cast<size_t>(2 * x) * bpp;
            const uint8_t* b = r1 + static_cast<size_t>(2 * x) * bpp;
            for (int c = 0; c < bpp; ++c)
                out[x * bpp + c] =
                    static_cast<uint8_t>((a[c] + a[c + dx] + b[c] + b[c + dx] + 2) >> 2);
        }
    }
}

} // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipmaps)
    : format_(format), mipmaps_(mipmaps) {
    // A refused size falls back to a single pixel, so the texture starts with valid sides and the
    // clamps in getPixel32() have a valid upper bound.
    if (!reinitialize(width, height, format, mipmaps))
        reinitialize(1, 1, format, mipmaps);
}

namespace {
// deferred textures drawn white, to be read before the next frame (main thread only)
using DrawnDeferred = InstanceList<Texture2D>;
} // namespace

Texture2D::~Texture2D() {
    // The list holds plain pointers; leaving it here keeps prepareDrawn() from reaching a
    // destroyed texture.
    if (drawnDeferred_)
        DrawnDeferred::remove(this);
}

int Texture2D::bytesPerPixel(TextureFormat format) {
    switch (format) {
    case TextureFormat::RGB8:
        return 3;
    case TextureFormat::Alpha8:
        return 1;
    default:
        return 4;
    }
}

// For 4 x 2 in RGBA8 the levels have 8, 2 and 1 pixels, 11 in all, so the result is 44 bytes;
// without mipmaps it is 32.
size_t Texture2D::bytesWithLevels(int width, int height, TextureFormat format, bool mipmaps) {
    const int levels = mipmaps ? levelCount(width, height) : 1;
    size_t total = 0;
    for (int l = 0; l < levels; ++l)
        total += static_cast<size_t>(levelSide(width, l)) * levelSide(height, l);
    return total * static_cast<size_t>(bytesPerPixel(format));
}

int Texture2D::mipmapCount() const {
    return mipmaps_ ? levelCount(width_, height_) : 1;
}

// A refused size returns before any member changes, so the old picture stays usable. On success a
// pending deferred load is forgotten, because its result would overwrite the new contents.
bool Texture2D::reinitialize(int width, int height, TextureFormat format, bool mipmaps) {
    if (!sizeOk(width, height)) {
        Log::info("Texture size " + std::to_string(width) + " x " + std::to_string(height) +
                  " is not possible");
        return false;
    }
    width_ = width;
    height_ = height;
    format_ = format;
    mipmaps_ = mipmaps;
    pixels_.assign(static_cast<size_t>(width) * height * bytesPerPixel(format), 0);
    // The chain belongs to the old size, while cpuLevel() and uploadLevels() compute their offsets
    // from the current one.
    dropCpuMipmaps();
    deferred_ = nullptr;
    readable_ = true;
    releaseAfterUpload_ = false;
    contentDirty_ = mipmapsDirty_ = true;
    return true;
}

// The span points straight into pixels_, so it is good only until that buffer is replaced or
// released. Writes through it are not noticed here: call apply() afterwards to have them uploaded.
std::span<uint8_t> Texture2D::rawPixels() {
    if (!readable_)
        return {};
    dropCpuMipmaps(); // the caller may write
    return pixels_;
}

std::span<const uint8_t> Texture2D::rawPixels() const {
    if (!readable_)
        return {};
    return pixels_;
}

bool Texture2D::loadRawTextureData(std::span<const uint8_t> bytes) {
    if (!readable_) {
        Log::info(label(name) + " is not readable");
        return false;
    }
    // The bytes must be tightly packed, without row padding: 3 x 2 in RGB8 takes exactly 18.
    if (bytes.size() != pixels_.size()) {
        Log::info("Texture data of " + std::to_string(bytes.size()) + " bytes does not fit (" +
                  std::to_string(pixels_.size()) + " expected)");
        return false;
    }
    std::memcpy(pixels_.data(), bytes.data(), bytes.size());
    dropCpuMipmaps();
    return true;
}

Color32 Texture2D::getPixel32(int x, int y) const {
    if (!readable_)
        return {0, 0, 0, 255};
    // Coordinates past an edge repeat the edge pixel: in a texture 4 wide, x = -1 reads column 0
    // and x = 9 reads column 3.
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const uint8_t* p =
        pixels_.data() + (static_cast<size_t>(y) * width_ + x) * bytesPerPixel(format_);
    switch (format_) {
    case TextureFormat::RGB8:
        return {p[0], p[1], p[2], 255};
    case TextureFormat::Alpha8:
        return {255, 255, 255, p[0]};
    default:
        return {p[0], p[1], p[2], p[3]};
    }
}

Color Texture2D::getPixel(int x, int y) const {
    Color32 c = getPixel32(x, y);
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

void Texture2D::setPixel(int x, int y, Color c) {
    // Unlike reads, writes are not clamped, which would smear outside pixels along the border.
    if (!readable_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    dropCpuMipmaps();
    uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * width_ + x) * bytesPerPixel(format_);
    // Channels the format lacks are lost: RGB8 drops the alpha, and Alpha8 keeps nothing else.
    switch (format_) {
    case TextureFormat::RGB8:
        p[0] = toByte(c.r), p[1] = toByte(c.g), p[2] = toByte(c.b);
        break;
    case TextureFormat::Alpha8:
        p[0] = toByte(c.a);
        break;
    default:
        p[0] = toByte(c.r), p[1] = toByte(c.g), p[2] = toByte(c.b), p[3] = toByte(c.a);
    }
}

std::vector<Color32> Texture2D::getPixels32() const {
    std::vector<Color32> out;
    if (!readable_)
        return out;
    out.reserve(static_cast<size_t>(width_) * height_);
    // Bottom row first and left to right, the order setPixels32() takes, so the result can be
    // edited and handed back.
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            out.push_back(getPixel32(x, y));
    return out;
}

bool Texture2D::setPixels32(std::span<const Color32> pixels) {
    if (!readable_) {
        Log::info(label(name) + " is not readable");
        return false;
    }
    // The loop below advances through pixels_ once per input colour, so a longer span would write
    // past its end.
    if (pixels.size() != static_cast<size_t>(width_) * height_) {
        Log::info("setPixels32 needs " + std::to_string(width_ * height_) + " pixels, got " +
                  std::to_string(pixels.size()));
        return false;
    }
    dropCpuMipmaps();
    int bpp = bytesPerPixel(format_);
    uint8_t* p = pixels_.data();
    for (const Color32& c : pixels) {
        if (bpp == 4)
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        else if (bpp == 3)
            p[0] = c.r, p[1] = c.g, p[2] = c.b;
        else
            p[0] = c.a;
        p += bpp;
    }
    return true;
}

std::vector<Color> Texture2D::getPixels() const {
    std::vector<Color> out;
    for (const Color32& c : getPixels32())
        out.push_back({c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f});
    return out;
}

// Converts first and leaves the checks to setPixels32(), which refuses an unreadable texture or a
// wrong count without touching the pixels.
bool Texture2D::setPixels(std::span<const Color> pixels) {
    std::vector<Color32> bytes;
    bytes.reserve(pixels.size());
    for (const Color& c : pixels)
        bytes.push_back({toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)});
    return setPixels32(bytes);
}

void Texture2D::apply(bool updateMipmaps, bool makeNoLongerReadable) {
    contentDirty_ = true;
    // Without this flag an upload into existing storage leaves the driver-made smaller levels as
    // they are; upload() sets it itself when the storage is new.
    if (updateMipmaps)
        mipmapsDirty_ = true;
    if (makeNoLongerReadable) {
        // Access ends at once, but the buffer lives on until upload() has sent it. With no live
        // context that happens at the first gpuHandle() call that finds one.
        readable_ = false;
        releaseAfterUpload_ = true;
        if (GlContext::alive())
            upload();
    }
}

bool Texture2D::buildMipmaps() {
    if (!mipmaps_ || !readable_ || pixels_.empty())
        return false;
    const int bpp = bytesPerPixel(format_), levels = mipmapCount();
    // The chain holds the smaller levels alone: 4 x 4 in RGBA8 is 84 bytes with all levels and 64
    // for the first, leaving 20.
    const size_t total = bytesWithLevels(width_, height_, format_, true) -
                         bytesWithLevels(width_, height_, format_, false);
    if (total == 0)
        return true; // a 1 x 1 texture has no other level
    // every byte is written below, so no zeroing
    mipChain_.reset(new uint8_t[total]);
    // A non-zero count is what marks the chain as present for hasCpuMipmaps(), cpuLevel() and
    // uploadLevels().
    mipBytes_ = total;
    const uint8_t* src = pixels_.data();
    uint8_t* dst = mipChain_.get();
    // Must run from large to small: each level is read from the one just written, and packed
    // directly behind it.
    for (int l = 1; l < levels; ++l) {
        const int sw = levelSide(width_, l - 1), sh = levelSide(height_, l - 1);
        halveLevel(src, sw, sh, dst, bpp);
        src = dst;
        dst += static_cast<size_t>(levelSide(width_, l)) * levelSide(height_, l) * bpp;
    }
    return true;
}

void Texture2D::deferLoad(int width, int height, std::function<bool(Texture2D&)> load) {
    if (!sizeOk(width, height))
        width = height = 1;
    width_ = width;
    height_ = height;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity, and
    // cpuBytes() would still count it.
    std::vector<uint8_t>().swap(pixels_);
    dropCpuMipmaps();
    readable_ = false;
    releaseAfterUpload_ = false;
    contentDirty_ = mipmapsDirty_ = true;
    deferred_ = std::move(load);
}

bool Texture2D::prepare() {
    // Leaves the waiting list first, so a load run early by hand is not visited again by
    // prepareDrawn().
    if (drawnDeferred_) {
        drawnDeferred_ = false;
        DrawnDeferred::remove(this);
    }
    if (!deferred_)
        return true;
    // taken first: the load replaces this texture's contents and must run only once
    auto load = std::move(deferred_);
    // A moved-from std::function is in an unspecified state, so it is emptied explicitly;
    // isDeferred() is then false while the loader works on the texture.
    deferred_ = nullptr;
    if (load(*this))
        return true;
    Log::info(label(name) + ": its picture could not be read; it shows white");
    return false;
}

void Texture2D::prepareDrawn() {
    if (DrawnDeferred::all().empty())
        return;
    // Works on a copy, since removing entries changes the list. Every entry is taken off before
    // the first load runs, so a texture that a load adds to the list waits for the next call.
    const std::vector<Texture2D*> drawn = DrawnDeferred::all();
    for (Texture2D* t : drawn) {
        t->drawnDeferred_ = false;
        DrawnDeferred::remove(t);
    }
    for (Texture2D* t : drawn)
        t->prepare();
}

void Texture2D::fittedSize(int& width, int& height, int maxSide) {
    // 3000 x 1000 with a limit of 800 goes to 1500 x 500, then 750 x 250. The maxSide >= 1 test
    // ends the loop for a limit of 0 or less, which sides that never drop below 1 could not meet.
    while (maxSide >= 1 && (width > maxSide || height > maxSide)) {
        width = levelSide(width, 1);
        height = levelSide(height, 1);
    }
}

bool Texture2D::shrinkToFit(int maxSide) {
    if (!readable_ || maxSide < 1)
        return false;
    // A picture that already fits keeps its mipmap chain and is not marked for another upload.
    if (width_ <= maxSide && height_ <= maxSide)
        return true;
    const int bpp = bytesPerPixel(format_);
    std::vector<uint8_t> half;
    while (width_ > maxSide || height_ > maxSide) {
        const int w = levelSide(width_, 1), h = levelSide(height_, 1);
        half.resize(static_cast<size_t>(w) * h * bpp);
        halveLevel(pixels_.data(), width_, height_, half.data(), bpp);
        // The swap leaves the larger buffer in `half`, where the next pass reuses it. After two
        // passes pixels_ therefore sits in the original full-size allocation, which is why it is
        // shrunk below.
        pixels_.swap(half);
        width_ = w;
        height_ = h;
    }
    // the full-size buffer goes now, not when the texture goes
    pixels_.shrink_to_fit();
    dropCpuMipmaps();
    contentDirty_ = mipmapsDirty_ = true;
    return true;
}

std::span<const uint8_t> Texture2D::cpuLevel(int level) const {
    if (!readable_ || level < 0 || (level > 0 && (mipBytes_ == 0 || level >= mipmapCount())))
        return {};
    if (level == 0)
        return pixels_;
    const int bpp = bytesPerPixel(format_);
    // Skips the levels between the first and the wanted one: level 2 of an 8 x 8 RGBA8 texture
    // starts after the 4 x 4 level, at byte 64, and is 16 bytes long.
    size_t offset = 0;
    for (int l = 1; l < level; ++l)
        offset += static_cast<size_t>(levelSide(width_, l)) * levelSide(height_, l) * bpp;
    return {mipChain_.get() + offset,
            static_cast<size_t>(levelSide(width_, level)) * levelSide(height_, level) * bpp};
}

// Level 0, then the CPU levels or the driver's.
void Texture2D::uploadLevels(bool fresh) {
    GlFormat f = glFormatOf(format_);
    const int bpp = bytesPerPixel(format_);
    const bool cpuLevels = mipmaps_ && mipBytes_ != 0;
    const int levels = cpuLevels ? mipmapCount() : 1;
    const uint8_t* data = pixels_.data();
    // every level given at once: storage laid out once, each level copied straight into it
    if (fresh && cpuLevels && gl::TexStorage2D) {
        gl::TexStorage2D(GL_TEXTURE_2D, levels, f.internal, width_, height_);
        // Storage made by TexStorage2D is immutable and TexImage2D would fail on it, so the levels
        // go through TexSubImage2D. Only this local copy changes; upload() still finishes its own
        // work for new storage.
        fresh = false;
    }
    for (int l = 0; l < levels; ++l) {
        const int w = levelSide(width_, l), h = levelSide(height_, l);
        if (fresh)
            gl::TexImage2D(GL_TEXTURE_2D, l, f.internal, w, h, 0, f.format, GL_UNSIGNED_BYTE, data);
        else
            gl::TexSubImage2D(GL_TEXTURE_2D, l, 0, 0, w, h, f.format, GL_UNSIGNED_BYTE, data);
        // Level 0 lies in pixels_ and the others in the chain, so the pointer jumps once and then
        // moves on by the size of the level just sent.
        data = l == 0 ? mipChain_.get() : data + static_cast<size_t>(w) * h * bpp;
    }
    if (mipmaps_ && mipmapsDirty_ && !cpuLevels)
        gl::GenerateMipmap(GL_TEXTURE_2D);
}

void Texture2D::upload() {
    if (!GlContext::alive())
        return;
    // No pixels means a deferred load or a released copy. A current GPU copy is kept as it is;
    // otherwise one white pixel is uploaded, with a filter that asks for no smaller levels because
    // there are none.
    if (pixels_.empty()) {
        // released earlier under another context: nothing left to upload
        if (!gpuCurrent()) {
            makeGpuTexture();
            const uint8_t white[4] = {255, 255, 255, 255};
            gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
            applySampler(false);
        }
        // Cleared here too, or each later draw would come back to upload() with nothing to send.
        contentDirty_ = false;
        return;
    }
    // Storage can be overwritten only while context, size and format all match; a repaint of the
    // same size then avoids a new allocation.
    bool fresh =
        !gpuCurrent() || gpuWidth_ != width_ || gpuHeight_ != height_ || gpuFormat_ != format_;
    if (fresh)
        makeGpuTexture();
    else
        gl::BindTexture(GL_TEXTURE_2D, glTexture_);
    // Rows are packed without padding: an RGB8 row of 3 pixels is 9 bytes, but the default
    // alignment of 4 would make OpenGL step 12 and skew the picture.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // a mipmapped filter before the first image lets the driver lay out every level at once
    if (samplerDirty_)
        applySampler(mipmaps_);
    // New storage has no smaller levels yet, so they are needed even after apply(false).
    if (fresh)
        mipmapsDirty_ = true;
    uploadLevels(fresh);
    if (fresh) {
        if (format_ == TextureFormat::Alpha8) {
            // sampled as (1, 1, 1, a) so glyph atlases tint like any sprite
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
        }
        gpuWidth_ = width_;
        gpuHeight_ = height_;
        gpuFormat_ = format_;
    }
    mipmapsDirty_ = false;
    contentDirty_ = false;
    // OpenGL has copied the client memory by the time the upload calls return, so the buffers may
    // go now.
    if (releaseAfterUpload_) {
        // Measured first, because both figures are zero once the buffers are gone.
        const size_t released = pixels_.capacity() + mipBytes_;
        if (g_releaseBatch)
            g_releaseBatch->kept_.push_back(std::move(pixels_));
        std::vector<uint8_t>().swap(pixels_);
        dropCpuMipmaps();
        releaseAfterUpload_ = false;
        // a freed picture sits between the driver's texture allocations and glibc would keep
        // it resident: twenty colorings would hold their CPU copies after all
        if (released >= (1u << 20) && !g_releaseBatch)
            trimFreedMemory();
    }
}

// Batches nest as a stack through outer_, so they must end in the reverse order of their creation,
// as local objects do. Uploads hand their buffers to the innermost one.
Texture2D::ReleaseBatch::ReleaseBatch() : outer_(g_releaseBatch) {
    g_releaseBatch = this;
}

Texture2D::ReleaseBatch::~ReleaseBatch() {
    // Frees before trimming, so these buffers can go back to the system too. An inner batch does
    // not trim, since that would give away memory the outer one wants kept.
    release();
    g_releaseBatch = outer_;
    if (!g_releaseBatch)
        trimFreedMemory();
}

void Texture2D::ReleaseBatch::release() {
    kept_.clear();
}

void Texture2D::trimFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

unsigned Texture2D::gpuHandle() {
    if (!GlContext::alive())
        return 0;
    // The flag keeps a texture drawn several times in a frame from being listed more than once.
    if (deferred_ && !drawnDeferred_) {
        // read before the next frame, unless it is replaced or gone by then
        drawnDeferred_ = true;
        DrawnDeferred::add(this);
    }
    // A clean texture is uploaded again when its GPU copy is no longer current; a mere sampler
    // change needs just a bind and new parameters.
    if (contentDirty_ || !gpuCurrent()) {
        upload();
    } else if (samplerDirty_) {
        gl::BindTexture(GL_TEXTURE_2D, glTexture_);
        // gpuWidth_ is still 0 for a deferred texture that has only ever had its white pixel
        // uploaded, and that one must not get a mipmapped filter.
        applySampler(mipmaps_ && gpuWidth_ > 0);
    }
    return glTexture_;
}

bool Texture2D::readPixels(Rect source, int destX, int destY, bool recalculateMipmaps) {
    if (!readable_) {
        Log::info("readPixels: " + label(name) + " is not readable");
        return false;
    }
    unsigned fbo = 0;
    int fbWidth = 0, fbHeight = 0;
    if (RenderTexture* rt = RenderTexture::active()) {
        fbo = rt->framebuffer();
        fbWidth = rt->width();
        fbHeight = rt->height();
    } else if (RenderSystem* rs = RenderSystem::current()) {
        fbo = rs->screenFramebuffer();
        fbWidth = rs->width();
        fbHeight = rs->height();
    }
    if (!fbo || !GlContext::alive()) {
        Log::info("readPixels: there is no rendered screen to read");
        return false;
    }
    // integer pixel rectangle clipped to the framebuffer, then to this texture
    int sx = static_cast<int>(std::floor(source.x)), sy = static_cast<int>(std::floor(source.y));
    int sw = static_cast<int>(std::lround(source.width)),
        sh = static_cast<int>(std::lround(source.height));
    // Each cut moves both rectangles together: x = -3 with width 10 and destX 0 becomes x 0, width
    // 7, destX 3. The source goes first because it can raise destX; the destination cuts then only
    // raise sx and sy, so neither turns negative again. The far edges are cut last, from the final
    // origins.
    if (sx < 0)
        sw += sx, destX -= sx, sx = 0;
    if (sy < 0)
        sh += sy, destY -= sy, sy = 0;
    if (destX < 0)
        sw += destX, sx -= destX, destX = 0;
    if (destY < 0)
        sh += destY, sy -= destY, destY = 0;
    sw = std::min({sw, fbWidth - sx, width_ - destX});
    sh = std::min({sh, fbHeight - sy, height_ - destY});
    // No overlap counts as success, and returns before the mipmaps are dropped or any OpenGL state
    // changes.
    if (sw <= 0 || sh <= 0)
        return true;

    dropCpuMipmaps();
    GlFormat f = glFormatOf(format_);
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    // Makes OpenGL step by whole texture rows, so a narrow rectangle lands in place and the pixels
    // beside it stay untouched.
    gl::PixelStorei(GL_PACK_ROW_LENGTH, width_);
    uint8_t* dest =
        pixels_.data() + (static_cast<size_t>(destY) * width_ + destX) * bytesPerPixel(format_);
    if (format_ == TextureFormat::RGBA8) {
        gl::ReadPixels(sx, sy, sw, sh, f.format, GL_UNSIGNED_BYTE, dest);
    } else {
        // RGBA is the framebuffer's own layout (other layouts take a slow path in drivers, and
        // core profiles cannot read alpha alone): read that, then keep the wanted channels
        gl::PixelStorei(GL_PACK_ROW_LENGTH, 0);
        // Kept between calls so that repeated captures reuse its capacity.
        static thread_local std::vector<uint8_t> rgba;
        rgba.resize(static_cast<size_t>(sw) * sh * 4);
        gl::ReadPixels(sx, sy, sw, sh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        const int bpp = bytesPerPixel(format_);
        for (int y = 0; y < sh; ++y) {
            const uint8_t* src = rgba.data() + static_cast<size_t>(y) * sw * 4;
            uint8_t* dst = dest + static_cast<size_t>(y) * width_ * bpp;
            if (bpp == 3) {
                // four-byte stores overlapping the next pixel, then the last pixel alone
                int x = 0;
                // The fourth byte spills into the next pixel, whose own store then overwrites it.
                // The last pixel has no successor here, so it is written as three bytes; otherwise
                // a neighbour outside the rectangle, or the byte past the buffer, would be hit.
                for (; x + 1 < sw; ++x, src += 4, dst += 3)
                    std::memcpy(dst, src, 4);
                dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
            } else {
                for (int x = 0; x < sw; ++x)
                    dst[x] = src[4 * x + 3];
            }
        }
    }
    // Pack settings belong to the context, and a leftover row length would misplace the rows of
    // the next read elsewhere.
    gl::PixelStorei(GL_PACK_ROW_LENGTH, 0);
    // The capture marks itself for upload, so a following draw shows it without apply().
    contentDirty_ = true;
    if (recalculateMipmaps)
        mipmapsDirty_ = true;
    return true;
}

Image Texture2D::toImage() const {
    Image img;
    if (!readable_)
        return img;
    int channels = format_ == TextureFormat::RGB8 ? 3 : 4;
    img = Image(width_, height_, channels);
    // Reverses the row order while copying: with height 3, image row 0 comes from texture row 2.
    for (int y = 0; y < height_; ++y) {
        const uint8_t* src =
            pixels_.data() + static_cast<size_t>(height_ - 1 - y) * width_ * bytesPerPixel(format_);
        uint8_t* dst = img.row(y);
        if (format_ == TextureFormat::Alpha8) {
            for (int x = 0; x < width_; ++x)
                dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = 255, dst[4 * x + 3] = src[x];
        } else {
            std::memcpy(dst, src, img.rowBytes());
        }
    }
    return img;
}

// Copies the picture and moves the copy in, so the caller's image stays as it was.
bool Texture2D::fromImage(const Image& image) {
    return fromImage(Image(image));
}

bool Texture2D::fromImage(Image&& image) {
    // Every test comes before the first member changes, so a refused picture leaves the texture as
    // it was.
    if (!image.valid() || image.empty() || (image.channels != 3 && image.channels != 4) ||
        !sizeOk(image.width, image.height)) {
        Log::info(label(name) + ": the picture is not an RGB or RGBA image");
        return false;
    }
    width_ = image.width;
    height_ = image.height;
    format_ = image.channels == 4 ? TextureFormat::RGBA8 : TextureFormat::RGB8;
    // Takes the buffer over and flips it in place below, which costs one spare row rather than a
    // second picture. The mipmaps_ setting is kept.
    pixels_ = std::move(image.pixels);
    dropCpuMipmaps();
    deferred_ = nullptr;
    flipRows(pixels_.data(), static_cast<size_t>(width_) * image.channels, height_);
    readable_ = true;
    releaseAfterUpload_ = false;
    contentDirty_ = mipmapsDirty_ = true;
    return true;
}

std::vector<uint8_t> Texture2D::encodeToPNG() const {
    std::vector<uint8_t> out;
    if (!readable_) {
        Log::info("encodeToPNG: " + label(name) + " is not readable");
        return out;
    }
    encodePng(toImage(), out);
    return out;
}

bool Texture2D::loadImage(std::span<const uint8_t> bytes, bool markNonReadable) {
    Image img;
    if (bytes.empty() || !decodeImage(bytes.data(), bytes.size(), img)) {
        Log::info(label(name) + ": the bytes are not a PNG or JPEG picture");
        return false;
    }
    if (!fromImage(std::move(img)))
        return false;
    // fromImage() has already set both dirty flags; this call adds the release of the CPU copy
    // when markNonReadable is set.
    apply(true, markNonReadable);
    return true;
}

} // namespace bv
