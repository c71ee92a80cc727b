/*
 * Makes temporary names and passes the durable writing and renaming to the engine's file helpers,
 * adding both paths to the reason when a commit fails.
 */
#include "engine/net/AtomicFile.h"

#include <atomic>

#include <unistd.h>

#include "engine/core/Files.h"

namespace bv {

std::string AtomicFile::temporaryPath(const std::string& path) {
    // The process id separates running processes, the atomic counter separates threads and calls
    // within one.
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

bool AtomicFile::commit(const std::string& tmp, const std::string& path, std::string& why) {
    std::string error;
    if (commitFileDurably(tmp, path, error))
        return true;
    why = "cannot move " + tmp + " to " + path + ": " + error;
    return false;
}

bool AtomicFile::write(const std::string& path, std::string_view bytes, std::string& why) {
    return writeFileDurably(path, bytes.data(), bytes.size(), why);
}

} // namespace bv
