// Automation scripts: any text parses or is refused with a "FILE:LINE: ..." message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/automation/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto script = bv::Script::parse(std::string_view(reinterpret_cast<const char*>(data), size),
                                    "fuzz.txt", error);
    if (!script && error.rfind("fuzz.txt:", 0) != 0)
        std::abort();
    return 0;
}
