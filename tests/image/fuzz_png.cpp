// libFuzzer entry: any bytes through the image decoder (PNG and JPEG are told apart by their
// signature, so one target covers both). A decoded picture must describe its buffer, and a
// decoded PNG must encode again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/image/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        bv::Log::setEchoToStderr(false);
        return true;
    }();
    (void)quiet;
    bv::Image image;
    if (bv::decodeImage(data, size, image)) {
        if (!image.valid())
            std::abort();
        if (image.pixels.size() <= (1u << 22)) {
            std::vector<uint8_t> again;
            if (!bv::encodePng(image, again))
                std::abort();
        }
    }
    return 0;
}
