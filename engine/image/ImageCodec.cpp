/*
 * Turns PNG or JPEG bytes into an Image and writes an Image out as a PNG file. The decoding calls
 * end in decodeGuarded, which picks a decoder by signature and turns an allocation failure into an
 * ordinary refusal. Calls that take limits first read the announced size from the header, so an
 * oversized picture is turned away before a decoder runs. Inner steps report through an error
 * string, and the outermost call logs it or hands it back.
 */
#include "engine/image/ImageCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/image/ImageDecoders.h"
#include "engine/image/PngInternal.h"

namespace bv {
namespace {

using detail::PngSignature;

// A larger file cannot be a picture we would accept.
constexpr uintmax_t MaxImageFileBytes = uintmax_t{1} << 30;

bool decodeAny(const uint8_t* data, size_t size, Image& out, std::string& error) {
    // the caller's pixel buffer stays, emptied: a picture that fits is decoded into it
    std::vector<uint8_t> buffer = std::move(out.pixels);
    // clear() keeps the capacity. The buffer is moved out first because assigning a fresh Image to
    // `out` would lose that allocation.
    buffer.clear();
    out = Image();
    out.pixels = std::move(buffer);
    if (!data || size == 0) {
        error = "no data";
        return false;
    }
    if (size >= sizeof PngSignature && std::memcmp(data, PngSignature, sizeof PngSignature) == 0)
        return detail::decodePng(data, size, out, error);
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
        return detail::decodeJpeg(data, size, out, error);
    error = "not a PNG or JPEG image";
    return false;
}

// Both decoders allocate what a valid header allows; running out of memory is a refusal too.
bool decodeGuarded(const uint8_t* data, size_t size, Image& out, std::string& error) {
    try {
        return decodeAny(data, size, out, error);
    } catch (const std::bad_alloc&) {
        // Unlike other refusals, this one also gives up the caller's buffer.
        out = Image();
        error = "out of memory";
        return false;
    }
}

// Walks the marker segments from just after the two-byte start marker until a frame header gives
// the size. The outputs are written only on success.
bool jpegSize(const uint8_t* data, size_t size, int& width, int& height) {
    size_t i = 2;
    while (i + 4 <= size) {
        if (data[i] != 0xff)
            return false;
        uint8_t marker = data[i + 1];
        if (marker == 0xff) { // fill byte
            ++i;
            continue;
        }
        // These markers stand alone with no length field, so only their two bytes are skipped.
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            i += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda)
            return false; // no frame header before the data
        // The length is big-endian and counts its own two bytes, so less than 2 is malformed.
        size_t length = size_t(data[i + 2]) << 8 | data[i + 3];
        if (length < 2)
            return false;
        // Frame headers share this range with Huffman tables (c4), a reserved code (c8) and
        // arithmetic conditioning (cc).
        bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (i + 9 > size)
                return false;
            height = int(data[i + 5]) << 8 | data[i + 6];
            width = int(data[i + 7]) << 8 | data[i + 8];
            return true;
        }
        // A segment at offset 2 with length 16 puts the next marker at 20; a length running past
        // the end stops the loop.
        i += 2 + length;
    }
    return false;
}

} // namespace

bool peekImageSize(const uint8_t* data, size_t size, int& width, int& height) {
    width = height = 0;
    if (!data)
        return false;
    // 24 bytes cover the signature (8), the chunk length and type (4 each), and the width and
    // height (4 each).
    if (size >= 24 && std::memcmp(data, PngSignature, sizeof PngSignature) == 0 &&
        std::memcmp(data + 12, "IHDR", 4) == 0) {
        uint32_t w = detail::readBe32(data + 16), h = detail::readBe32(data + 20);
        if (w > 0x7fffffff || h > 0x7fffffff)
            return false;
        width = int(w);
        height = int(h);
        return true;
    }
    if (size >= 4 && data[0] == 0xff && data[1] == 0xd8)
        return jpegSize(data, size, width, height);
    return false;
}

bool decodeImage(const uint8_t* data, size_t size, Image& out, const ImageLimits& limits,
                 std::string& error) {
    int w = 0, h = 0;
    // An unreadable header is not refused here; the decoder gets the data and supplies the error.
    if (peekImageSize(data, size, w, h)) {
        if (w > limits.maxSide || h > limits.maxSide ||
            uint64_t(w) * uint64_t(h) > limits.maxPixels) {
            out = Image();
            error = "picture of " + std::to_string(w) + "x" + std::to_string(h) +
                    " is larger than " + std::to_string(limits.maxSide) + "x" +
                    std::to_string(limits.maxSide) + " or " + std::to_string(limits.maxPixels) +
                    " pixels";
            return false;
        }
    }
    return decodeGuarded(data, size, out, error);
}

bool loadImageFile(const std::string& path, Image& out, const ImageLimits& limits) {
    // Reset here because a failed read returns before decodeImage touches `out`.
    out = Image();
    std::vector<uint8_t> bytes;
    std::string error;
    // a compressed picture is never larger than its pixels (plus its headers)
    const size_t maxBytes =
        size_t(std::min<uint64_t>(MaxImageFileBytes, limits.maxPixels * 4 + (1u << 20)));
    // With CameraPictureLimits the file may hold 256,000,000 + 1,048,576 bytes. Whichever step
    // fails leaves its reason in `error`.
    if (readFileLimited(path, maxBytes, bytes, error) &&
        decodeImage(bytes.data(), bytes.size(), out, limits, error))
        return true;
    Log::info("Cannot load image " + path + ": " + error);
    return false;
}

namespace detail {

// Sides are tested before the product, which therefore cannot overflow. 16000x16000 is exactly the
// pixel limit and passes; 16384x16384 passes on its sides but has too many pixels.
std::string checkImageSize(uint64_t width, uint64_t height) {
    if (width == 0 || height == 0 || width > MaxImageSide || height > MaxImageSide ||
        width * height > MaxImagePixels)
        return "unsupported picture size " + std::to_string(width) + "x" + std::to_string(height);
    return {};
}

} // namespace detail

bool decodeImage(const uint8_t* data, size_t size, Image& out) {
    std::string error;
    if (decodeGuarded(data, size, out, error))
        return true;
    Log::info("Cannot decode image: " + error);
    return false;
}

bool loadImageFile(const std::string& path, Image& out) {
    return loadImageFile(path, out, {});
}

bool savePngFile(const std::string& path, const Image& image, const PngOptions& options) {
    std::vector<uint8_t> bytes;
    if (!encodePng(image, bytes, options))
        return false;

    // written beside the target, flushed and renamed, so a failed or interrupted save keeps
    // the old file
    std::string reason;
    // The whole PNG is already in memory here, so an encoding failure never reaches the target
    // file.
    if (!writeFileDurably(path, bytes.data(), bytes.size(), reason)) {
        Log::info("Cannot save image " + path + ": " + reason);
        return false;
    }
    return true;
}

} // namespace bv
