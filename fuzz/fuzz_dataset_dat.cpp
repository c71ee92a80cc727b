// The dataset's features (.dat): any bytes are accepted or refused, never a crash; what is
// accepted writes back to a file that reads again. The checksum is made to match first, or
// nearly every mutation would stop there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ar/DatasetFile.h"

namespace {
uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() >= 36) {
        uint32_t c = crc32(bytes.data(), bytes.size() - 4);
        for (int k = 0; k < 4; ++k)
            bytes[bytes.size() - 4 + size_t(k)] = uint8_t(c >> (8 * k));
    }
    std::vector<bv::PageTarget> targets;
    std::string error;
    if (!bv::dataset::parseDat(bytes, targets, error))
        return 0;
    std::vector<uint8_t> again = bv::dataset::writeDat(targets);
    std::vector<bv::PageTarget> reread;
    if (!bv::dataset::parseDat(again, reread, error) || reread.size() != targets.size())
        std::abort();
    return 0;
}
