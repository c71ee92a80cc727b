#pragma once
// Pictures and files the image tests build for themselves.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/image/Image.h"

struct spng_plte;
struct spng_trns;

namespace bvtest {

// A PNG in any layout the file format allows, straight from libspng, for our decoders to meet:
// with a palette and transparency when given, and libspng's filter choice unless one is given.
// Empty when libspng refuses the layout.
std::vector<uint8_t> encodeLayout(uint32_t w, uint32_t h, uint8_t colourType, uint8_t depth,
                                  const std::vector<uint8_t>& raw, const spng_plte* plte = nullptr,
                                  const spng_trns* trns = nullptr, uint8_t interlace = 0,
                                  int filterChoice = -1);

// A coloured page: paper, a few flat coloured discs with dark outlines, sensor noise, and an
// alpha channel that varies so a dropped or swapped channel shows.
inline bv::Image makePage(int width, int height, int channels, uint32_t seed = 7) {
    bv::Image image(width, height, channels);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-3, 3);
    const uint8_t colours[4][3] = {{40, 160, 60}, {210, 90, 30}, {230, 200, 60}, {160, 60, 150}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3] = {250, 247, 244};
            for (int d = 0; d < 4; ++d) {
                int cx = width * (d + 1) / 5, cy = height / 2, r = height / 4;
                int dx = x - cx, dy = y - cy, dist2 = dx * dx + dy * dy;
                if (dist2 < r * r)
                    std::copy(colours[d], colours[d] + 3, rgb);
                if (std::abs(dist2 - r * r) < 4 * r)
                    rgb[0] = rgb[1] = rgb[2] = 20;
            }
            uint8_t* p = image.pixel(x, y);
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(std::clamp(rgb[c] + noise(rng), 0, 255));
            if (channels == 4)
                p[3] = static_cast<uint8_t>((x * 255) / std::max(1, width - 1));
        }
    }
    return image;
}

// How the JPEG stores the picture: colour, the first channel as grey, or CMYK written the way
// Adobe's programs write it (inverted, with an Adobe marker).
enum class JpegLayout { Colour, Grey, AdobeCmyk };

std::vector<uint8_t> encodeJpeg(const bv::Image& rgb, JpegLayout layout, bool progressive,
                                int quality = 92);

// PNG chunk with length and CRC.
void appendChunk(std::vector<uint8_t>& png, const char type[4], const std::vector<uint8_t>& data);

// Signature and IHDR (8-bit RGBA, or the given colour type) for the given size, then whatever
// IDAT and IEND the caller adds.
std::vector<uint8_t> pngHeader(uint32_t width, uint32_t height, uint8_t colourType = 6);

// A whole 8-bit PNG around `filtered` (rows with their filter byte), zlib-compressed as one IDAT.
std::vector<uint8_t> pngFromFiltered(uint32_t width, uint32_t height, uint8_t colourType,
                                     const std::vector<uint8_t>& filtered);

struct PngChunk {
    std::string type;
    size_t at = 0; // offset of its length field
    std::vector<uint8_t> data;
};
// The chunks of a well-formed PNG, in order.
std::vector<PngChunk> pngChunks(const std::vector<uint8_t>& png);

// The same file with its IDAT data cut into chunks of `chunkBytes` (an empty IDAT first, as some
// writers leave one).
std::vector<uint8_t> rechunkIdat(const std::vector<uint8_t>& png, size_t chunkBytes);

// The IDAT data inflated: each row's filter byte then its filtered bytes.
std::vector<uint8_t> inflateIdat(const std::vector<uint8_t>& png);

// Random rows, row y with filter y % 5: whatever the bytes, it is a valid picture.
std::vector<uint8_t> randomFilteredRows(size_t rowBytes, size_t height, uint32_t seed);

} // namespace bvtest
