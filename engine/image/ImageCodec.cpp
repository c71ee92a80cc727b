#include "engine/image/ImageCodec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/image/ImageDecoders.h"

namespace bv {
namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// A larger file cannot be a picture we would accept.
constexpr uintmax_t MaxImageFileBytes = uintmax_t{1} << 30;

bool decodeAny(const uint8_t* data, size_t size, Image& out, std::string& error) {
    // the caller's pixel buffer stays, emptied: a picture that fits is decoded into it
    std::vector<uint8_t> buffer = std::move(out.pixels);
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

bool readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    if (length > MaxImageFileBytes) {
        error = "file is too large (" + std::to_string(length) + " bytes)";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    bytes.resize(static_cast<size_t>(length));
    size_t got = length ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
    std::fclose(file);
    if (got != bytes.size()) {
        error = "read error";
        return false;
    }
    return true;
}

// Both decoders allocate what a valid header allows; running out of memory is a refusal too.
bool decodeGuarded(const uint8_t* data, size_t size, Image& out, std::string& error) {
    try {
        return decodeAny(data, size, out, error);
    } catch (const std::bad_alloc&) {
        out = Image();
        error = "out of memory";
        return false;
    }
}

} // namespace

namespace detail {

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
    out = Image();
    std::vector<uint8_t> bytes;
    std::string error;
    if (readFile(path, bytes, error) && decodeGuarded(bytes.data(), bytes.size(), out, error))
        return true;
    Log::info("Cannot load image " + path + ": " + error);
    return false;
}

bool savePngFile(const std::string& path, const Image& image, const PngOptions& options) {
    std::vector<uint8_t> bytes;
    if (!encodePng(image, bytes, options))
        return false;

    // write beside the target and rename, so a failed or interrupted save keeps the old file
    std::string temp = path + ".part";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        Log::info("Cannot save image " + path + ": " + std::strerror(errno));
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = (std::fclose(file) == 0) && written;
    std::error_code ec;
    if (written)
        std::filesystem::rename(temp, path, ec);
    if (!written || ec) {
        std::string reason = written ? ec.message() : "write error";
        std::filesystem::remove(temp, ec);
        Log::info("Cannot save image " + path + ": " + reason);
        return false;
    }
    return true;
}

} // namespace bv
