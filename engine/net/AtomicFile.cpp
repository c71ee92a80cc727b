#include "engine/net/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace bv {
namespace fs = std::filesystem;
namespace {

bool syncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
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
    std::string tmp = temporaryPath(path);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = "cannot create " + tmp + ": " + std::strerror(errno);
        return false;
    }
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = "cannot write " + tmp + ": " + std::strerror(errno);
            ::close(fd);
            std::error_code ec;
            fs::remove(tmp, ec);
            return false;
        }
        off += static_cast<size_t>(n);
    }
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) {
        why = "cannot flush " + tmp + ": " + std::strerror(errno);
        std::error_code ec;
        fs::remove(tmp, ec);
        return false;
    }
    return commit(tmp, path, why);
}

} // namespace bv
