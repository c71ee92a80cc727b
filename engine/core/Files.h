#pragma once
// File reads with limits and durable replacement writes, for everything that reads files from
// outside (datasets, pictures, scripts) or must not lose a file to a crash or a power cut.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bv {

// The cap for content files read whole (scenes, textures, models, texts): far above any we
// make, low enough that a wrong path (a disk image, /dev/zero) is refused instead of read.
inline constexpr size_t MaxContentFileBytes = size_t{512} << 20;

// Reads a regular file of at most maxBytes. Anything else (a folder, a FIFO, a device, a file
// that is too large or grows past the limit while it is read) is refused with `error` set,
// without blocking and without allocating more than the limit.
bool readFileLimited(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out,
                     std::string& error);
bool readTextFileLimited(const std::string& path, size_t maxBytes, std::string& out,
                         std::string& error);

// Replaces `path` with `size` bytes so that a crash at any moment leaves either the old file or
// the complete new one: written to path + ".part", flushed to the disk, renamed over path, and
// the folder flushed so that the rename itself survives a power cut. On failure the partial
// file is removed, the old file is kept and `error` says why.
bool writeFileDurably(const std::string& path, const void* data, size_t size, std::string& error);

// Replaces `path` with `size` bytes, complete under its name as soon as can be: written to
// path + ".part" and renamed over path (a killed process leaves the old file or the new one, the
// kernel holds the rest), `named` called, then the file and its folder flushed to the disk; a
// flush that fails is told in `flushError`. A power cut before the flush relies on the file
// system writing a renamed-over file's data first (ext4 does); with nothing replaced it may leave
// an empty file. The replaced file's space is given back after the flush, not inside the rename.
// False, with `error`, the partial file removed and the old file kept, when it fails before the
// rename.
bool writeFileNamedFirst(const std::string& path, const void* data, size_t size, std::string& error,
                         const std::function<void()>& named = {},
                         std::string* flushError = nullptr);

// Makes an already written `written` durable and renames it over `path`: flushed to the disk,
// renamed, and the folder flushed. On failure `written` is removed and `error` says why.
bool commitFileDurably(const std::string& written, const std::string& path, std::string& error);

// Renames `from` to `to` only when `to` does not exist yet (no copy is ever overwritten) and
// flushes the folder. False with `error` set when it could not be done.
bool renameNoReplace(const std::string& from, const std::string& to, std::string& error);

// Flushes a folder's entries (after a rename or a creation in it) to the disk.
bool syncFolderOf(const std::string& path);

} // namespace bv
