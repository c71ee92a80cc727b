// PNG decoding: any bytes decode to a picture that describes its buffer and encodes again, or
// are refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/image/ImageCodec.h"
#include "engine/image/ImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bv::Image picture;
    std::string error;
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
