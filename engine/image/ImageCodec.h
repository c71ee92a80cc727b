#pragma once
// PNG encoding, PNG and JPEG decoding, and the file helpers built on them.
//
// Decoding: the file decides size and channels. A PNG with an alpha channel or a transparency
// chunk decodes to RGBA8, any other PNG (grey, palette, 16-bit) to RGB8; a JPEG always to RGB8.
// Corrupt, truncated, empty or oversized input (see MaxImageSide, MaxImagePixels) makes the call
// return false after one log line; `out` is then left empty. 8-bit gray, gray+alpha, RGB and
// RGBA files without palette or transparency chunk (all the app writes) are read by our reader
// over igzip's inflater, every other PNG by libspng, to the same pixels.

#include <cstddef>
#include <cstdint>
#include <functional>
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

enum class PngStrategy { Default, Filtered, HuffmanOnly, Rle, Fixed }; // kept for callers; unused

// Every file is coded with Intel's igzip through our writer; the choices are kept so that
// callers that name one still build. (Files written earlier by our literal coder carry a private
// ancillary chunk, which any decoder skips.)
enum class PngCompressor {
    Auto,
    Literals,
    Igzip,
    Zlib,
};

// The defaults were chosen with bench_image on the capture's 2000x1351 file (a camera picture of
// a coloured page, so noise everywhere): igzip's fastest level after the Up filter codes it in
// about 40 ms, thirty times faster than libpng's default, to a file of about the same size.
// Level 3 is a little faster there but five times slower on a clean page; files written with Up
// are also the quickest for our reader to restore.
struct PngOptions {
    int level = 1; // igzip's level, 0..3 (higher is clamped)
    PngStrategy strategy = PngStrategy::Rle;
    PngFilter filter = PngFilter::Up;
    PngCompressor compressor = PngCompressor::Auto;
    // Bands of rows coded at once, each on a thread of its own (the caller's the first). The
    // file is one ordinary zlib stream whatever the count; each band after the first loses the
    // window of the one before, a few hundred bytes.
    int threads = 1;
};

// Appends nothing on failure; `out` is replaced on success. Fails (one log line) for an image
// whose fields do not match its pixel buffer.
bool encodePng(const Image& image, std::vector<uint8_t>& out, const PngOptions& options = {});

// Changes row `y` (of the image's width and channels) in place just before it is coded.
using PngRowPrep = std::function<void(int y, uint8_t* row)>;

// Encodes `image` as it is after `prepare` has changed each of its rows, which it is left
// holding: the pixels are gone over once instead of twice. `prepare` is called from several
// threads at once (options.threads), each row once in the image and, for the row above each
// band after the first, once more on a copy; it must give a row the same result wherever it is.
bool encodePng(Image& image, std::vector<uint8_t>& out, const PngOptions& options,
               const PngRowPrep& prepare);

// PNG or JPEG, recognised by signature. The capacity of `out.pixels` is used for the picture
// when it is large enough (RGB and RGBA PNG files), so a caller may decode into a buffer it made.
bool decodeImage(const uint8_t* data, size_t size, Image& out);
inline bool decodeImage(const std::vector<uint8_t>& bytes, Image& out) {
    return decodeImage(bytes.data(), bytes.size(), out);
}

// The size a PNG or JPEG header announces, without decoding anything; false when there is none.
bool peekImageSize(const uint8_t* data, size_t size, int& width, int& height);

// Decoding with a tighter bound than the decoders' own: a picture larger than `limits` is
// refused from its header, before any pixel memory is taken (a small file can announce
// gigabytes). `error` says why; nothing is logged.
bool decodeImage(const uint8_t* data, size_t size, Image& out, const ImageLimits& limits,
                 std::string& error);

// Reads and decodes a PNG or JPEG file; the log line names the file. Only a regular file is
// read (not a folder, FIFO or device).
bool loadImageFile(const std::string& path, Image& out);
bool loadImageFile(const std::string& path, Image& out, const ImageLimits& limits);

// Encodes and writes a PNG; an existing file is replaced only once the new one is complete.
bool savePngFile(const std::string& path, const Image& image, const PngOptions& options = {});

} // namespace bv
