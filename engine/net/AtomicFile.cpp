#include "engine/net/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "engine/core/Files.h"

namespace bv {
namespace fs = std::filesystem;
namespace {

bool syncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

std::string AtomicFile::temporaryPath(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

bool AtomicFile::commit(const std::string& tmp, const std::string& path, std::string& why) {
    std::error_code ec;
    if (!syncPath(tmp, O_RDONLY)) {
        why = "cannot flush " + tmp + ": " + std::strerror(errno);
        fs::remove(tmp, ec);
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        why = "cannot rename " + tmp + " to " + path + ": " + std::strerror(errno);
        fs::remove(tmp, ec);
        return false;
    }
    std::string dir = fs::path(path).parent_path().string();
    syncPath(dir.empty() ? "." : dir, O_RDONLY | O_DIRECTORY);
    return true;
}

bool AtomicFile::write(const std::string& path, std::string_view bytes, std::string& why) {
    return writeFileDurably(path, bytes.data(), bytes.size(), why);
}

} // namespace bv
