/*
 * Encodes images to PNG and decodes PNG files into 8-bit RGB or RGBA pictures. Both encodePng
 * overloads pass through encodeWith, which checks the image, runs writePng and logs a failure.
 * Decoding tries readPng first and goes on to libspng only when that reports NotHandled. Decode
 * failures are not logged here but returned through the error string.
 */
#include <spng.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "engine/core/Log.h"
#include "engine/image/ImageCodec.h"
#include "engine/image/ImageDecoders.h"
#include "engine/image/PngInternal.h"

namespace bv {
namespace {

// Lets CtxPtr free the libspng context on each early return of decodePngSpng.
struct CtxDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using CtxPtr = std::unique_ptr<spng_ctx, CtxDeleter>;

// Chunks we never use (text, ICC profiles) are cached up to this much: a hostile file may
// declare huge ones.
constexpr size_t MaxChunkCache = 64u << 20;

// IEND carries no data, so its length, type and CRC are the same twelve bytes in every PNG and can
// be searched for as a fixed pattern.
constexpr uint8_t IendChunk[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};

// Call after checkImageSize. Palette and plain gray images take bit_depth bits per pixel, hence
// the empty default case.
bool fitsInData(const spng_ihdr& ihdr, size_t size, std::string& error) {
    uint64_t bitsPerPixel = ihdr.bit_depth;
    switch (ihdr.color_type) {
    case SPNG_COLOR_TYPE_TRUECOLOR:
        bitsPerPixel *= 3;
        break;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
        bitsPerPixel *= 2;
        break;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
        bitsPerPixel *= 4;
        break;
    default:
        break;
    }
    // Rows are rounded up to whole bytes: 10 pixels of 1 bit give (10 + 7) / 8 = 2 bytes. Filter
    // bytes are left out, so the estimate errs low and does not refuse a file on their account.
    const uint64_t pixelBytes = (uint64_t{ihdr.width} * bitsPerPixel + 7) / 8 * ihdr.height;
    error = detail::checkDeflateRatio(pixelBytes, size, ihdr.width, ihdr.height);
    return error.empty();
}

} // namespace

namespace {

// Running out of memory inside write leaves encoded false and becomes an ordinary logged failure;
// other exceptions pass through to the caller.
template <typename Write> bool encodeWith(const Image& image, Write write) {
    if (!image.valid()) {
        Log::info("Cannot encode PNG: the image is empty or its pixel buffer does not match " +
                  std::to_string(image.width) + "x" + std::to_string(image.height) + "x" +
                  std::to_string(image.channels));
        return false;
    }
    std::string error;
    bool encoded = false;
    try {
        encoded = write(error);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    if (!encoded)
        Log::info("Cannot encode PNG: " + error);
    return encoded;
}

} // namespace

bool encodePng(const Image& image, std::vector<uint8_t>& out, const PngOptions& options) {
    return encodeWith(image, [&](std::string& error) {
        return detail::writePng(image.pixels.data(), image.width, image.height, image.channels,
                                options, out, error);
    });
}

// The image is not const here, so writePng gets a writable pixel pointer along with prepare;
// callers should not count on the pixels staying unchanged.
bool encodePng(Image& image, std::vector<uint8_t>& out, const PngOptions& options,
               const PngRowPrep& prepare) {
    return encodeWith(image, [&](std::string& error) {
        return detail::writePng(image.pixels.data(), image.width, image.height, image.channels,
                                options, prepare, out, error);
    });
}

namespace detail {

// An empty string means the size is plausible. Multiplying fileBytes in 64 bits avoids a division
// and its rounding.
std::string checkDeflateRatio(uint64_t pixelBytes, size_t fileBytes, uint32_t width,
                              uint32_t height) {
    if (pixelBytes <= uint64_t{fileBytes} * MaxDeflateRatio)
        return {};
    return "PNG data is truncated (" + std::to_string(fileBytes) + " bytes cannot hold " +
           std::to_string(width) + "x" + std::to_string(height) + " pixels)";
}

bool decodePng(const uint8_t* data, size_t size, Image& out, std::string& error) {
    switch (readPng(data, size, out, error)) {
    case PngRead::Decoded:
        return true;
    case PngRead::Refused:
        // A refusal is final: the error from readPng stands and libspng is not asked.
        return false;
    case PngRead::NotHandled:
        break;
    }
    return decodePngSpng(data, size, out, error);
}

bool decodePngSpng(const uint8_t* data, size_t size, Image& out, std::string& error) {
    CtxPtr ctx(spng_ctx_new(0));
    if (!ctx) {
        error = "out of memory";
        return false;
    }
    // The limits must be in place before spng_get_ihdr, the first call here that parses the data.
    spng_set_image_limits(ctx.get(), MaxImageSide, MaxImageSide);
    spng_set_chunk_limits(ctx.get(), MaxChunkBytes, MaxChunkCache);
    spng_set_png_buffer(ctx.get(), data, size);

    spng_ihdr ihdr{};
    if (int err = spng_get_ihdr(ctx.get(), &ihdr)) {
        error = std::string("bad PNG header (") + spng_strerror(err) + ")";
        return false;
    }
    error = checkImageSize(ihdr.width, ihdr.height);
    if (!error.empty())
        return false;
    if (!fitsInData(ihdr, size, error))
        return false;

    // A tRNS chunk gives gray, RGB or palette images transparency, so they become RGBA too. Any
    // nonzero result counts as having none.
    spng_trns trns{};
    bool hasAlpha = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ||
                    ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                    spng_get_trns(ctx.get(), &trns) == 0;
    int fmt = hasAlpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;

    size_t bytes = 0;
    if (int err = spng_decoded_image_size(ctx.get(), fmt, &bytes)) {
        error = std::string("unsupported PNG (") + spng_strerror(err) + ")";
        return false;
    }
    Image image;
    // From here on a failure leaves the caller's Image without its old pixels, though its other
    // fields are untouched.
    image.pixels = std::move(out.pixels); // the caller's buffer, when it is large enough
    image.width = static_cast<int>(ihdr.width);
    image.height = static_cast<int>(ihdr.height);
    image.channels = hasAlpha ? 4 : 3;
    image.pixels.resize(bytes);
    // Rows must be packed without gaps: 640x480 RGB has to come to 640 * 3 * 480 = 921600 bytes.
    if (bytes != image.rowBytes() * static_cast<size_t>(image.height)) {
        error = "unexpected PNG row size";
        return false;
    }
    if (int err = spng_decode_image(ctx.get(), image.pixels.data(), bytes, fmt,
                                    hasAlpha ? SPNG_DECODE_TRNS : 0)) {
        error = std::string("corrupt PNG data (") + spng_strerror(err) + ")";
        return false;
    }
    // reads on to IEND, so a file cut off after its pixel data is still reported as truncated
    // (libspng stops after IEND's type, hence the look for the whole chunk)
    if (int err = spng_decode_chunks(ctx.get())) {
        error = std::string("corrupt PNG data after the pixels (") + spng_strerror(err) + ")";
        return false;
    }
    const uint8_t* end = data + size;
    // Both ranges run backwards, so the search starts at the end of the file and usually matches
    // at once. Bytes after IEND are merely skipped, and reaching the reversed start of the data
    // means no match.
    if (std::search(std::make_reverse_iterator(end), std::make_reverse_iterator(data),
                    std::rbegin(IendChunk),
                    std::rend(IendChunk)) == std::make_reverse_iterator(data)) {
        error = "PNG data is truncated (no complete IEND chunk)";
        return false;
    }
    out = std::move(image);
    return true;
}

} // namespace detail
} // namespace bv
