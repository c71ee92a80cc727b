#pragma once
// Internal to engine_image: the PNG writer, the fast decoder, the libspng paths they stand beside,
// and the row filters they share. Errors are reported in `error` (no logging) so the public calls
// write exactly one line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/image/ImageCodec.h"

namespace bv::detail {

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

// Our private ancillary chunk, before the IDATs of a literal-coded file: where the deflate blocks
// that share their predecessor's code begin, so our decoder can run two of them side by side.
// Each entry is the block's first bit in the zlib stream then its first byte of inflated data,
// both 64-bit big-endian, in increasing order. Unsafe to copy: it describes the IDAT bytes.
inline constexpr char SplitIndexChunk[5] = "bvIX";
inline constexpr size_t SplitIndexEntryBytes = 16;

// Our writer for 8-bit gray (1), gray+alpha (2), RGB (3) and RGBA (4) rows, tightly packed.
// Uses options.filter, options.compressor (Zlib counts as Igzip) and options.level (igzip 0..3).
bool writePng(const uint8_t* pixels, int width, int height, int channels, const PngOptions& options,
              std::vector<uint8_t>& out, std::string& error, size_t idatBytes = DefaultIdatBytes);

// The libspng writer, with zlib.
bool encodePngSpng(const Image& image, std::vector<uint8_t>& out, const PngOptions& options,
                   std::string& error);

enum class FastPng {
    Decoded,    // `out` holds the picture
    Refused,    // the file is broken in a way every decoder refuses; `error` says how
    NotHandled, // a layout or chunk the fast path leaves to libspng
};

// 8-bit gray, gray+alpha, RGB or RGBA, not interlaced, with only IHDR, IDAT and IEND chunks.
FastPng decodePngFast(const uint8_t* data, size_t size, Image& out, std::string& error);

// Any PNG, through libspng.
bool decodePngSpng(const uint8_t* data, size_t size, Image& out, std::string& error);

// The five PNG filters (0 None .. 4 Paeth) over one row of `size` bytes with `bpp` bytes per
// pixel; `prev` is the row above (all zeros for the first row).
void filterRow(int type, const uint8_t* row, const uint8_t* prev, size_t size, int bpp,
               uint8_t* out);

// Undoes filter `type` on `size` bytes from `src` into `dst`, where dst may lie before src in the
// same buffer (rows are compacted in place), `prev` being the already restored row above.
// False for a filter type above 4.
bool unfilterRow(int type, const uint8_t* src, uint8_t* dst, const uint8_t* prev, size_t size,
                 int bpp);

} // namespace bv::detail
