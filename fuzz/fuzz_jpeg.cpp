// JPEG decoding: any bytes decode to a consistent picture or are refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/image/ImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bv::Image picture;
    std::string error;
    if (bv::detail::decodeJpeg(data, size, picture, error) && !picture.valid())
        std::abort();
    return 0;
}
