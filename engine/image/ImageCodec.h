#pragma once
// PNG encoding, PNG and JPEG decoding, and the file helpers built on them.
//
// Decoding: the file decides size and channels. A PNG with an alpha channel or a transparency
// chunk decodes to RGBA8, any other PNG (grey, palette, 16-bit) to RGB8; a JPEG always to RGB8.
// Corrupt, truncated, empty or oversized input (see MaxImageSide, MaxImagePixels) makes the call
// return false after one log line; `out` is then left empty.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/Image.h"

namespace bv {

enum class PngFilter {
    None, // no filtering: fastest, largest for photographs
    Sub,  // one fixed filter per row
    Up,
    Average,
    Paeth,
    Adaptive, // tries all five per row (libpng's default behaviour)
};

enum class PngStrategy { Default, Filtered, HuffmanOnly, Rle, Fixed }; // zlib's strategies

// The defaults were chosen with bench_image on the capture's 2000x1351 file (a camera picture of
// a coloured page, so noise everywhere): run-length matching on the Up filter's residuals
// encodes about ten times faster than libpng at level 6, to a slightly smaller file that also
// decodes faster. On noise-free art the files come out about 1.5 times larger; pass
// {1, Default, None} there when size matters.
struct PngOptions {
    int level = 1; // zlib level 0..9 (with Rle, any level above 0 behaves the same)
    PngStrategy strategy = PngStrategy::Rle;
    PngFilter filter = PngFilter::Up;
};

// Appends nothing on failure; `out` is replaced on success. Fails (one log line) for an image
// whose fields do not match its pixel buffer.
bool encodePng(const Image& image, std::vector<uint8_t>& out, const PngOptions& options = {});

// PNG or JPEG, recognised by signature.
bool decodeImage(const uint8_t* data, size_t size, Image& out);
inline bool decodeImage(const std::vector<uint8_t>& bytes, Image& out) {
    return decodeImage(bytes.data(), bytes.size(), out);
}

// Reads and decodes a PNG or JPEG file; the log line names the file.
bool loadImageFile(const std::string& path, Image& out);

// Encodes and writes a PNG; an existing file is replaced only once the new one is complete.
bool savePngFile(const std::string& path, const Image& image, const PngOptions& options = {});

} // namespace bv
