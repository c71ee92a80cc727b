// PNG decoding: any bytes decode to a picture that describes its buffer and encodes again, or
// are refused. Our reader is held to libspng's results: a file both decode gives the same
// pixels, and a file libspng decodes is not refused by ours unless for a fault after the last
// row, which libspng may not read. (Ours may decode what libspng refuses: it skips ancillary
// chunks that libspng reads and checks.) Each input runs as it is and
// with its chunk CRCs mended.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/image/ImageCodec.h"
#include "engine/image/ImageDecoders.h"
#include "engine/image/PngInternal.h"

namespace {

// A copy whose chunk CRCs are made right, so that damage reaches the inflater and the filters
// instead of stopping at the first CRC check.
std::vector<uint8_t> withMendedCrcs(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    for (size_t at = 8; at + 12 <= size;) {
        const uint32_t length = bv::detail::readBe32(&bytes[at]);
        if (length > size - at - 12)
            break;
        bv::detail::writeBe32(&bytes[at + 8 + length],
                              bv::detail::pngCrc(0, &bytes[at + 4], size_t{length} + 4));
        at += size_t{length} + 12;
    }
    return bytes;
}

void checkFile(const uint8_t* data, size_t size) {
    bv::Image ours, reference;
    std::string error, referenceError;
    const bv::detail::PngRead read = bv::detail::readPng(data, size, ours, error);
    if (read != bv::detail::PngRead::NotHandled) {
        const bool referenceDecoded =
            bv::detail::decodePngSpng(data, size, reference, referenceError);
        // libspng reads no further than the IDAT chunk that holds the last row
        const bool pastRows = error.find("after the last row") != std::string::npos;
        if (read == bv::detail::PngRead::Refused && referenceDecoded && !pastRows)
            std::abort();
        if (read == bv::detail::PngRead::Decoded && referenceDecoded &&
            (ours.width != reference.width || ours.height != reference.height ||
             ours.channels != reference.channels || ours.pixels != reference.pixels))
            std::abort();
    }

    bv::Image picture;
    if (!bv::detail::decodePng(data, size, picture, error))
        return;
    if (!picture.valid())
        std::abort();
    if (picture.pixels.size() <= (1u << 22)) {
        std::vector<uint8_t> again;
        if (!bv::encodePng(picture, again))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkFile(data, size);
    const std::vector<uint8_t> mended = withMendedCrcs(data, size);
    checkFile(mended.data(), mended.size());
    return 0;
}
