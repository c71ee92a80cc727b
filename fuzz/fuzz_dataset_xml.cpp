// The dataset's target list (.xml): any text is accepted or refused, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ar/DatasetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<bv::dataset::XmlTarget> targets;
    std::string error;
    bv::dataset::parseXml(std::string(reinterpret_cast<const char*>(data), size), targets, error);
    return 0;
}
