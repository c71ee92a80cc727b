#pragma once
// An 8-bit picture in memory: RGB or RGBA, rows tightly packed, row 0 is the top of the picture
// (as files store it; GL uploads that want the bottom row first call flipVertical).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bv {

// Pictures larger than this are refused by the decoders instead of allocating gigabytes.
inline constexpr int MaxImageSide = 16384;
inline constexpr uint64_t MaxImagePixels = 256ull * 1000 * 1000;

// Bounds a caller puts on the pictures it accepts.
struct ImageLimits {
    int maxSide = MaxImageSide;
    uint64_t maxPixels = MaxImagePixels;
};

// What a camera really makes: photos and frames larger than this are refused (a 1 MB file can
// announce a 16000 x 16000 picture that takes gigabytes to decode).
inline constexpr ImageLimits CameraPictureLimits{8000, 8000ull * 8000};

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0; // 3 (RGB8) or 4 (RGBA8)
    std::vector<uint8_t> pixels;

    Image() = default;
    // Zero-filled picture of the given size.
    Image(int width, int height, int channels);

    bool empty() const { return width <= 0 || height <= 0; }
    // True when the fields describe the pixel buffer (encoders refuse anything else).
    bool valid() const;
    size_t rowBytes() const { return static_cast<size_t>(width) * static_cast<size_t>(channels); }

    uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * rowBytes(); }
    const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * rowBytes(); }
    uint8_t* pixel(int x, int y) { return row(y) + static_cast<size_t>(x) * channels; }
    const uint8_t* pixel(int x, int y) const { return row(y) + static_cast<size_t>(x) * channels; }

    // Reverses the row order in place.
    void flipVertical();
};

} // namespace bv
