/*
 * Reads files up to a size limit and replaces files so that a reader of the name finds the old
 * content or the complete new one. Writers fill a neighbouring ".part" file and rename it over the
 * target; they differ in whether the flush to disk comes before or after the rename. Failures are
 * returned as false with a message in error, and a half-made partial file is unlinked. Descriptors
 * sit in Fd, so early returns close them.
 */
#include "engine/core/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bv {
namespace {

// "a/b.txt" gives "a", "/b.txt" gives "/", and a bare "b.txt" gives ".", so the result can be
// opened as a folder.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Owns one descriptor; -1 means none. Setting fd to -1 hands the closing over to someone else.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

template <class Buffer>
bool readLimited(const std::string& path, size_t maxBytes, Buffer& out, std::string& error) {
    out.clear();
    // O_NONBLOCK: opening a FIFO for reading must not wait for a writer
    Fd f;
    f.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (f.fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Asking the open descriptor, not the path, means the file that is checked is the one that is
    // read, even if the name is replaced meanwhile.
    if (::fstat(f.fd, &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "is a folder, not a file";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "is not a regular file";
        return false;
    }
    if (static_cast<uintmax_t>(st.st_size) > maxBytes) {
        error = "is too large (" + std::to_string(st.st_size) + " bytes, at most " +
                std::to_string(maxBytes) + ")";
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    for (;;) {
        if (got == out.size()) {
            // a file that grew since fstat: read on, but never past the limit
            if (out.size() >= maxBytes) {
                // The buffer is full at the limit, so one more byte tells the end from growth.
                // With a limit of 100, a 100-byte file reads 0 here and succeeds; a 101st byte is
                // an error.
                char probe;
                ssize_t n = ::read(f.fd, &probe, 1);
                if (n > 0) {
                    error = "is too large (grew past " + std::to_string(maxBytes) + " bytes)";
                    out.clear();
                    return false;
                }
                if (n == 0)
                    break;
                if (errno == EINTR)
                    continue;
                error = std::strerror(errno);
                out.clear();
                return false;
            }
            // Also reached by a file that did not grow: the spare room lets the next read return 0
            // and confirm the end.
            out.resize(std::min(maxBytes, out.size() + 65536));
        }
        ssize_t n = ::read(f.fd, out.data() + got, out.size() - got);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = std::strerror(errno);
            out.clear();
            return false;
        }
        got += static_cast<size_t>(n);
    }
    // Cuts off the unused room, and covers a file that shrank after fstat.
    out.resize(got);
    return true;
}

} // namespace

bool readFileLimited(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out,
                     std::string& error) {
    return readLimited(path, maxBytes, out, error);
}

bool readTextFileLimited(const std::string& path, size_t maxBytes, std::string& out,
                         std::string& error) {
    return readLimited(path, maxBytes, out, error);
}

bool syncFolderOf(const std::string& path) {
    Fd d;
    d.fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d.fd < 0)
        return false;
    return ::fsync(d.fd) == 0;
}

namespace {

// `size` bytes into a new `partial`, left open in `f`. On failure `partial` is removed.
bool writePartial(const std::string& partial, const void* data, size_t size, Fd& f,
                  std::string& error) {
    // O_TRUNC lets a partial file left by an interrupted run be overwritten.
    f.fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (f.fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(f.fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = std::strerror(errno ? errno : EIO);
            ::unlink(partial.c_str());
            return false;
        }
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool writeFileDurably(const std::string& path, const void* data, size_t size, std::string& error) {
    const std::string partial = path + ".part";
    Fd f;
    if (!writePartial(partial, data, size, f, error))
        return false;
    // Closed by hand because close can report a write error that the destructor would drop. fd is
    // cleared first, so the number is not closed twice.
    int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) {
        error = std::strerror(errno ? errno : EIO);
        ::unlink(partial.c_str());
        return false;
    }
    return commitFileDurably(partial, path, error);
}

bool writeFileNamedFirst(const std::string& path, const void* data, size_t size, std::string& error,
                         const std::function<void()>& named, std::string* flushError) {
    const std::string partial = path + ".part";
    // while the file the rename replaces is open, the rename does not free it: that waits for
    // the close at the end, after `named` (O_NONBLOCK: whatever stands under the name)
    Fd replaced;
    // On a first write there is nothing to open; fd stays -1 and that is not an error.
    replaced.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    Fd f;
    if (!writePartial(partial, data, size, f, error))
        return false;
    if (::rename(partial.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno ? errno : EIO);
        ::unlink(partial.c_str());
        return false;
    }
    // From here the new content is visible under its name but may not be on the disk yet. The slow
    // flush comes after the callback.
    if (named)
        named();
    // Both syncs are tried even when flushError is null. A failed flush still returns true, since
    // the file is in place; flushError is the one sign of it.
    if ((::fsync(f.fd) != 0 || !syncFolderOf(path)) && flushError)
        *flushError = std::strerror(errno ? errno : EIO);
    return true;
}

bool commitFileDurably(const std::string& written, const std::string& path, std::string& error) {
    auto fail = [&](int err) {
        error = std::strerror(err ? err : EIO);
        ::unlink(written.c_str());
        return false;
    };
    // the data must be on the disk before the name points at it, or a power cut leaves an
    // empty file under the old name
    Fd f;
    // fsync works on the file, not the descriptor, so a fresh read-only one also flushes what was
    // written through the closed one.
    f.fd = ::open(written.c_str(), O_RDONLY | O_CLOEXEC);
    if (f.fd < 0 || ::fsync(f.fd) != 0)
        return fail(errno);
    if (::rename(written.c_str(), path.c_str()) != 0)
        return fail(errno);
    // Makes the rename itself last. It has already taken effect, so the result here does not
    // change the return value.
    syncFolderOf(path);
    return true;
}

bool renameNoReplace(const std::string& from, const std::string& to, std::string& error) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        syncFolderOf(to);
        return true;
    }
    // These two codes mean the kernel or file system lacks the flag, so the link method is tried.
    // Others, such as EEXIST for a taken name, are final.
    if (errno != EINVAL && errno != ENOSYS) {
        error = std::strerror(errno);
        return false;
    }
#endif
    // link fails when `to` exists, so two processes can never pick the same name
    if (::link(from.c_str(), to.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // For a moment both names lead to the same file. If the old one cannot be removed, the new one
    // is taken back.
    if (::unlink(from.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(to.c_str());
        return false;
    }
    syncFolderOf(to);
    return true;
}

} // namespace bv
