// PNG decoding: any bytes decode to a picture that describes its buffer and encodes again, or
// are refused. Our reader is held to libspng's results: a file both decode gives the same
// pixels, and a file libspng decodes is not refused by ours. (Ours may decode what libspng
// refuses: it skips ancillary chunks that libspng reads and checks.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/image/ImageCodec.h"
#include "engine/image/ImageDecoders.h"
#include "engine/image/PngInternal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bv::Image ours, reference;
    std::string error, referenceError;
    const bv::detail::PngRead read = bv::detail::readPng(data, size, ours, error);
    if (read != bv::detail::PngRead::NotHandled) {
        const bool referenceDecoded =
            bv::detail::decodePngSpng(data, size, reference, referenceError);
        if (read == bv::detail::PngRead::Refused && referenceDecoded)
            std::abort();
        if (read == bv::detail::PngRead::Decoded && referenceDecoded &&
            (ours.width != reference.width || ours.height != reference.height ||
             ours.channels != reference.channels || ours.pixels != reference.pixels))
            std::abort();
    }

    bv::Image picture;
    if (!bv::detail::decodePng(data, size, picture, error))
        return 0;
    if (!picture.valid())
        std::abort();
    if (picture.pixels.size() <= (1u << 22)) {
        std::vector<uint8_t> again;
        if (!bv::encodePng(picture, again))
            std::abort();
    }
    return 0;
}
