#pragma once
// Files that are either wholly there or not at all: written to a temporary file beside the
// target, flushed to the disk, then renamed over it. A killed process leaves at most a stray
// temporary file, never half a target.

#include <string>
#include <string_view>

namespace bv {

class AtomicFile {
public:
    // A fresh temporary name beside path (same folder, so the rename stays on one file system).
    static std::string temporaryPath(const std::string& path);
    // Flushes tmp, renames it to path and flushes the folder; removes tmp on failure.
    static bool commit(const std::string& tmp, const std::string& path, std::string& why);
    // Writes all bytes to path that way (the engine's durable write).
    static bool write(const std::string& path, std::string_view bytes, std::string& why);
};

} // namespace bv
