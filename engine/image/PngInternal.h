#pragma once
// Internal to engine_image: the PNG reader and writer and the row filters they use. Errors are
// reported in `error` (no logging) so the public calls write exactly one line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/image/ImageCodec.h"

namespace bv::detail {

inline constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Deflate never expands more than about 1032:1, so a file whose header promises more pixel data
// than its bytes can hold is refused before the pixel buffer is allocated.
inline constexpr uint64_t MaxDeflateRatio = 1100;

// Chunks larger than this are refused: a hostile file may declare huge ones.
inline constexpr size_t MaxChunkBytes = 16u << 20;

// Empty when `fileBytes` can hold `pixelBytes` of pixel data, else why not.
std::string checkDeflateRatio(uint64_t pixelBytes, size_t fileBytes, uint32_t width,
                              uint32_t height);

// Chunk CRC (the zlib/PNG CRC-32), chained like zlib's crc32: pngCrc(pngCrc(0, a), b).
uint32_t pngCrc(uint32_t crc, const uint8_t* data, size_t size);

inline uint32_t readBe32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
inline void writeBe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24), p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8), p[3] = static_cast<uint8_t>(v);
}

// IDAT chunks are cut at this size: every reader takes it, and a writer can stream into them.
inline constexpr size_t DefaultIdatBytes = size_t{1} << 20;

// Our writer for 8-bit gray (1), gray+alpha (2), RGB (3) and RGBA (4) rows, tightly packed,
// coded with igzip at options.level (0..3, higher is clamped) after options.filter, in
// options.threads bands at once.
bool writePng(const uint8_t* pixels, int width, int height, int channels, const PngOptions& options,
              std::vector<uint8_t>& out, std::string& error, size_t idatBytes = DefaultIdatBytes);
// The same with each row handed to `prepare` first (see encodePng).
bool writePng(uint8_t* pixels, int width, int height, int channels, const PngOptions& options,
              const PngRowPrep& prepare, std::vector<uint8_t>& out, std::string& error,
              size_t idatBytes = DefaultIdatBytes);

// The five PNG filters (0 None .. 4 Paeth) over one row of `size` bytes with `bpp` bytes per
// pixel; `prev` is the row above (all zeros for the first row).
void filterRow(int type, const uint8_t* row, const uint8_t* prev, size_t size, int bpp,
               uint8_t* out);

// Undoes filter `type` (0 None .. 4 Paeth) of one row of `size` bytes with `bpp` bytes per
// pixel: `src` holds the filtered bytes, `prev` the row above as already restored (zeros for the
// first row). `dst` overlaps neither. False for an unknown filter type.
bool unfilterRow(int type, const uint8_t* src, const uint8_t* prev, size_t size, int bpp,
                 uint8_t* dst);

enum class PngRead { Decoded, Refused, NotHandled };

// Our reader for the files the app writes and reads: 8-bit gray, gray+alpha, RGB and RGBA, not
// interlaced, without palette or transparency chunk; other ancillary chunks are skipped.
// NotHandled leaves `out` and `error` as they were, for libspng to decide; Refused is for faults
// every reader refuses (a damaged critical chunk, a cut file, bad compressed data, pixel data
// that ends early, an unknown filter) and for the size limits.
PngRead readPng(const uint8_t* data, size_t size, Image& out, std::string& error);

} // namespace bv::detail
