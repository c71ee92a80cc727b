// The decoder for the PNGs the app writes and reads most: 8-bit gray, gray+alpha, RGB and RGBA,
// not interlaced, nothing but IHDR, IDAT and IEND (and our own block index). The IDAT data is inflated in one call into
// the picture's own buffer, which is then unfiltered and compacted in place.
//
// Anything else is left to libspng so that every other file decodes exactly as before; a file is
// refused here only for faults every decoder refuses (a bad CRC on a critical chunk, a cut file,
// pixel data that ends early, an unknown filter).
#include <libdeflate.h>

#include <cstring>
#include <memory>

#include "engine/image/ImageDecoders.h"
#include "engine/image/LiteralInflater.h"
#include "engine/image/PngInternal.h"

namespace bv::detail {
namespace {

constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint64_t MaxDeflateRatio = 1100; // as on the libspng path
constexpr uint32_t MaxChunkLength = 0x7fffffffu;

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

LiteralInflater& threadLiteralInflater() {
    thread_local std::unique_ptr<LiteralInflater> inflater(new LiteralInflater);
    return *inflater;
}

libdeflate_decompressor* threadDecompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

bool crcMatches(const uint8_t* chunk, uint32_t length) {
    return pngCrc(0, chunk + 4, size_t{length} + 4) == readBe32(chunk + 8 + length);
}

int channelsOf(uint8_t colourType) {
    switch (colourType) {
    case 0:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

// Undoes the filters of `height` rows of `rowBytes` stored with their filter byte from `buffer`,
// leaving them packed at its start.
bool unfilterInPlace(uint8_t* buffer, size_t rowBytes, size_t height, int bpp, std::string& error) {
    std::vector<uint8_t> zeroRow(rowBytes, 0);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* src = buffer + y * (rowBytes + 1);
        uint8_t* dst = buffer + y * rowBytes;
        const uint8_t* prev = y ? dst - rowBytes : zeroRow.data();
        const int type = src[0];
        if (!unfilterRow(type, src + 1, dst, prev, rowBytes, bpp)) {
            error = "corrupt PNG data (unknown filter " + std::to_string(type) + " on row " +
                    std::to_string(y) + ")";
            return false;
        }
    }
    return true;
}

} // namespace

FastPng decodePngFast(const uint8_t* data, size_t size, Image& out, std::string& error) {
    // header problems are left to libspng, which names them
    if (!data || size < 8 + 25 || std::memcmp(data, Signature, 8) != 0)
        return FastPng::NotHandled;
    const uint8_t* ihdr = data + 8;
    if (readBe32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0 || !crcMatches(ihdr, 13))
        return FastPng::NotHandled;
    const uint32_t width = readBe32(ihdr + 8), height = readBe32(ihdr + 12);
    const uint8_t depth = ihdr[16], colourType = ihdr[17];
    const int channels = channelsOf(colourType);
    if (depth != 8 || channels == 0 || ihdr[18] != 0 || ihdr[19] != 0 || ihdr[20] != 0)
        return FastPng::NotHandled;
    if (width > MaxChunkLength || height > MaxChunkLength || !checkImageSize(width, height).empty())
        return FastPng::NotHandled;
    const size_t rowBytes = size_t{width} * static_cast<size_t>(channels);
    const size_t filteredBytes = (rowBytes + 1) * height;
    if (filteredBytes > uint64_t{size} * MaxDeflateRatio)
        return FastPng::NotHandled;

    // IDATs, then IEND: any other chunk could end the IDAT run or need checks of its own
    struct Span {
        const uint8_t* data;
        size_t size;
    };
    std::vector<Span> idats;
    size_t idatTotal = 0;
    std::vector<LiteralInflater::BlockStart> blockStarts;
    bool haveIndex = false;
    size_t pos = 8 + 25;
    for (;;) {
        if (size - pos < 12) {
            error = "PNG data is truncated (no complete IEND chunk)";
            return FastPng::Refused;
        }
        const uint8_t* chunk = data + pos;
        const uint32_t length = readBe32(chunk);
        if (length > MaxChunkLength)
            return FastPng::NotHandled;
        if (size - pos - 12 < length) {
            error = "PNG data is truncated (a chunk runs past the end of the file)";
            return FastPng::Refused;
        }
        const bool isIdat = std::memcmp(chunk + 4, "IDAT", 4) == 0;
        const bool isIend = std::memcmp(chunk + 4, "IEND", 4) == 0;
        if (std::memcmp(chunk + 4, SplitIndexChunk, 4) == 0 && idats.empty() && !haveIndex &&
            length % SplitIndexEntryBytes == 0) {
            // our writer's block index: only a hint, so a damaged one just means libspng decides
            if (!crcMatches(chunk, length))
                return FastPng::NotHandled;
            haveIndex = true;
            for (const uint8_t* e = chunk + 8; e < chunk + 8 + length; e += SplitIndexEntryBytes)
                blockStarts.push_back(
                    {uint64_t{readBe32(e)} << 32 | readBe32(e + 4),
                     uint64_t{readBe32(e + 8)} << 32 | readBe32(e + 12)});
            pos += size_t{length} + 12;
            continue;
        }
        if (!isIdat && !isIend)
            return FastPng::NotHandled;
        if (!crcMatches(chunk, length)) {
            error = std::string("corrupt PNG data (CRC mismatch in ") + (isIdat ? "IDAT" : "IEND") +
                    ")";
            return FastPng::Refused;
        }
        if (isIend) {
            if (length != 0 || idats.empty())
                return FastPng::NotHandled;
            break;
        }
        idats.push_back({chunk + 8, length});
        idatTotal += length;
        pos += size_t{length} + 12;
    }

    std::vector<uint8_t> joined;
    const uint8_t* stream = idats[0].data;
    if (idats.size() > 1) {
        joined.resize(idatTotal);
        size_t at = 0;
        for (const Span& s : idats) {
            if (s.size)
                std::memcpy(joined.data() + at, s.data, s.size);
            at += s.size;
        }
        stream = joined.data();
    }

    const int outChannels = channels == 1 ? 3 : channels == 2 ? 4 : channels;
    Image image;
    image.pixels = std::move(out.pixels); // the room the caller made, if any
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.channels = outChannels;
    // RGB and RGBA are restored in the picture's own buffer; gray needs a separate one to expand
    std::vector<uint8_t> grayRows;
    std::vector<uint8_t>& filtered = channels >= 3 ? image.pixels : grayRows;
    filtered.resize(filteredBytes);

    // our own files first; any other stream, or a broken one, gets libdeflate's verdict
    if (!threadLiteralInflater().inflate(stream, idatTotal, filtered.data(), filteredBytes,
                                         blockStarts.data(), blockStarts.size())) {
        libdeflate_decompressor* decompressor = threadDecompressor();
        if (!decompressor)
            return FastPng::NotHandled;
        switch (libdeflate_zlib_decompress(decompressor, stream, idatTotal, filtered.data(),
                                           filteredBytes, nullptr)) {
        case LIBDEFLATE_SUCCESS:
            break;
        case LIBDEFLATE_SHORT_OUTPUT:
            error = "corrupt PNG data (the pixel data ends early)";
            return FastPng::Refused;
        default:
            // a stream zlib may still read (a bad checksum after the last row, data past the
            // last row): libspng has always decided those
            return FastPng::NotHandled;
        }
    }
    if (!unfilterInPlace(filtered.data(), rowBytes, height, channels, error))
        return FastPng::Refused;

    if (channels >= 3) {
        image.pixels.resize(rowBytes * height);
    } else {
        image.pixels.resize(image.rowBytes() * height);
        const size_t pixels = size_t{width} * height;
        const uint8_t* src = grayRows.data();
        uint8_t* dst = image.pixels.data();
        if (channels == 1) {
            for (size_t i = 0; i < pixels; ++i)
                dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = src[i];
        } else {
            for (size_t i = 0; i < pixels; ++i) {
                dst[4 * i] = dst[4 * i + 1] = dst[4 * i + 2] = src[2 * i];
                dst[4 * i + 3] = src[2 * i + 1];
            }
        }
    }
    out = std::move(image);
    return FastPng::Decoded;
}

} // namespace bv::detail
