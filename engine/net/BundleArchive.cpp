/*
 * Writes bundle archives, which are zip files with a JSON manifest of paths, sizes and SHA-256
 * checksums, and checks them again on reading. Writing hashes the sources, builds the manifest,
 * packs both into a temporary file and commits that to its final name. Reading opens the zip,
 * parses the manifest under strict limits, then streams each listed file past its size and
 * checksum, copying it out if asked. Failures return false with a reason in why, and the first one
 * ends the work.
 */
#include "engine/net/BundleArchive.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>
#include <zip.h>

#include "engine/net/AtomicFile.h"
#include "engine/net/Sha256.h"

namespace bv {
namespace fs = std::filesystem;
namespace {

// 16 MiB for the manifest text, 2 GiB for one file. The ull matters: 2 << 30 would overflow a
// 32-bit int.
constexpr std::uint64_t MaxManifestBytes = 16u << 20;
constexpr std::uint64_t MaxFileBytes = 2ull << 30;
constexpr size_t MaxFiles = 100000;

// Discarding closes the archive without writing anything, which suits the read-only archives held
// this way. writeZip manages its own handle, because there zip_close has to run.
struct ZipCloser {
    void operator()(zip_t* z) const {
        if (z)
            zip_discard(z);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct EntryCloser {
    void operator()(zip_file_t* f) const {
        if (f)
            zip_fclose(f);
    }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

// Returns null with why set on failure. libzip gives only an error code when opening fails, since
// there is no archive to ask for a message, so a temporary zip_error_t turns the code into text.
ZipPtr openZip(const std::string& path, std::string& why) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        why = path + " is not a readable bundle archive (" + zip_error_strerror(&e) + ")";
        zip_error_fini(&e);
    }
    return ZipPtr(z);
}

// These formats are compressed already, so deflating them again costs time for little gain. The
// match is on the exact ending: "a.png" is stored, "a.PNG" is deflated.
bool isStoredKind(const std::string& path) {
    static const char* stored[] = {".ogg", ".png", ".jpg", ".jpeg", ".mp4", ".webm", ".zip"};
    for (const char* ext : stored) {
        size_t n = std::char_traits<char>::length(ext);
        if (path.size() >= n && path.compare(path.size() - n, n, ext) == 0)
            return true;
    }
    return false;
}

// Reads a whole entry, refusing more than `limit` bytes.
bool readEntry(zip_t* z, const std::string& name, std::uint64_t limit, std::string& out,
               std::string& why) {
    EntryPtr f(zip_fopen(z, name.c_str(), 0));
    if (!f) {
        why = "it has no " + name;
        return false;
    }
    out.clear();
    char buf[1 << 15];
    for (;;) {
        zip_int64_t n = zip_fread(f.get(), buf, sizeof buf);
        if (n < 0) {
            why = name + " cannot be read (" + zip_file_strerror(f.get()) + ")";
            return false;
        }
        if (n == 0)
            break;
        // Counts unpacked bytes and tests before appending, so out never grows past limit however
        // small the entry is in compressed form. An entry of exactly limit bytes passes.
        if (out.size() + static_cast<std::uint64_t>(n) > limit) {
            why = name + " is larger than " + std::to_string(limit) + " bytes";
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    return true;
}

bool readManifestEntry(zip_t* z, BundleManifest& out, std::string& why) {
    std::string text;
    return readEntry(z, BundleArchive::ManifestEntry, MaxManifestBytes, text, why) &&
           BundleManifest::parse(text, out, why);
}

} // namespace

// Accepts relative paths with forward slashes that stay below the folder they are joined to. This
// matters because openCopy joins them with the extraction folder, where an absolute path would
// replace that folder and a ".." part would climb out of it.
bool isSafeBundlePath(const std::string& path) {
    if (path.empty() || path.size() > 1024 || path.front() == '/' || path.back() == '/')
        return false;
    if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos ||
        path.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    // Tests each part between slashes. For "a/b" the first pass sees "a" and moves start to 2, the
    // second finds no further slash, sees "b" and leaves. "a//b" fails on its empty middle part,
    // while "a..b" is a plain name and passes.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

// Object keys come out sorted and files in list order, so equal manifests give equal text, which
// the reproducible archives depend on.
std::string BundleManifest::toJson() const {
    nlohmann::json j;
    j["format"] = format;
    j["name"] = name;
    j["contentVersion"] = contentVersion;
    nlohmann::json list = nlohmann::json::array();
    for (const BundleFile& f : files)
        list.push_back({{"path", f.path}, {"size", f.size}, {"sha256", f.sha256}});
    j["files"] = std::move(list);
    return j.dump(1) + "\n";
}

// Text that is not JSON or has no integer format leaves out untouched. Later failures leave it
// reset or partly filled, so use it only after true.
bool BundleManifest::parse(const std::string& text, BundleManifest& out, std::string& why) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        why = std::string("its manifest is not valid JSON (") + e.what() + ")";
        return false;
    }
    if (!j.is_object() || !j.contains("format") || !j["format"].is_number_integer()) {
        why = "its manifest has no format version";
        return false;
    }
    out = {};
    out.format = j["format"].get<int>();
    // Checked before the other fields, so a manifest of another format is reported as such rather
    // than as lacking fields.
    if (out.format != Format) {
        why = "its format version " + std::to_string(out.format) + " is not " +
              std::to_string(Format);
        return false;
    }
    if (!j.contains("name") || !j["name"].is_string() || !j.contains("contentVersion") ||
        !j["contentVersion"].is_number_integer() || !j.contains("files") ||
        !j["files"].is_array()) {
        why = "its manifest lacks the name, content version or file list";
        return false;
    }
    out.name = j["name"].get<std::string>();
    out.contentVersion = j["contentVersion"].get<int>();
    if (j["files"].size() > MaxFiles) {
        why = "its manifest lists more than " + std::to_string(MaxFiles) + " files";
        return false;
    }
    std::set<std::string> seen;
    for (const auto& f : j["files"]) {
        // The unsigned test refuses negative and fractional sizes, so the conversion to 64 bits
        // below loses nothing.
        if (!f.is_object() || !f.contains("path") || !f["path"].is_string() ||
            !f.contains("size") || !f["size"].is_number_unsigned() || !f.contains("sha256") ||
            !f["sha256"].is_string()) {
            why = "its manifest has a file entry without path, size or sha256";
            return false;
        }
        BundleFile bf{f["path"].get<std::string>(), f["size"].get<std::uint64_t>(),
                      f["sha256"].get<std::string>()};
        // The manifest cannot list itself, as it would have to contain its own checksum.
        if (!isSafeBundlePath(bf.path) || bf.path == BundleArchive::ManifestEntry) {
            why = "its manifest names the unsafe path \"" + bf.path + "\"";
            return false;
        }
        // insert reports false in second when the path is already in the set. Paths are compared
        // exactly, so names differing only in case count as two files.
        if (!seen.insert(bf.path).second) {
            why = "its manifest lists " + bf.path + " twice";
            return false;
        }
        if (bf.size > MaxFileBytes) {
            why = bf.path + " is larger than " + std::to_string(MaxFileBytes) + " bytes";
            return false;
        }
        // Only lowercase digits pass, because verifyEntry compares checksums as text.
        if (bf.sha256.size() != 64 ||
            bf.sha256.find_first_not_of("0123456789abcdef") != std::string::npos) {
            why = "the checksum of " + bf.path + " is not a SHA-256 in hex";
            return false;
        }
        out.files.push_back(std::move(bf));
    }
    return true;
}

// Sizes and checksums are taken from the source files before any packing. Sorting by path makes
// the manifest independent of the order the caller gave. written is filled before the zip is made,
// so it holds entries even when false is returned.
bool BundleArchive::write(const std::string& zipPath, const std::string& name, int contentVersion,
                          std::vector<Source> files, BundleManifest& written, std::string& why) {
    std::sort(files.begin(), files.end(),
              [](const Source& a, const Source& b) { return a.path < b.path; });
    written = {};
    written.name = name;
    written.contentVersion = contentVersion;
    for (const Source& s : files) {
        if (!isSafeBundlePath(s.path)) {
            why = "the path \"" + s.path + "\" cannot go into a bundle";
            return false;
        }
        BundleFile f{s.path, 0, {}};
        std::error_code ec;
        f.size = fs::file_size(s.file, ec);
        if (ec) {
            why = "cannot read " + s.file + ": " + ec.message();
            return false;
        }
        if (!Sha256::ofFile(s.file, f.sha256, why))
            return false;
        written.files.push_back(std::move(f));
    }
    return writeZip(zipPath, std::move(files), written.toJson(), why);
}

// Packs the sources in path order under an optional manifest. It sorts for itself, since it can be
// called without write. An empty manifestText leaves the manifest entry out.
bool BundleArchive::writeZip(const std::string& zipPath, std::vector<Source> files,
                             const std::string& manifestText, std::string& why) {
    std::sort(files.begin(), files.end(),
              [](const Source& a, const Source& b) { return a.path < b.path; });
    std::string tmp = AtomicFile::temporaryPath(zipPath);
    {
        std::error_code ec;
        fs::path parent = fs::path(zipPath).parent_path();
        // A bare file name has no parent and needs no folder. An error here is not reported by
        // itself; creating the archive in the missing folder fails later.
        if (!parent.empty())
            fs::create_directories(parent, ec);
    }
    int err = 0;
    zip_t* z = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) {
        why = "cannot create " + tmp;
        return false;
    }
    // The message must be taken before zip_discard, which frees the archive that zip_strerror
    // reads from.
    auto fail = [&](const std::string& what) {
        why = what + " (" + zip_strerror(z) + ")";
        zip_discard(z);
        std::error_code ec;
        fs::remove(tmp, ec);
        return false;
    };
    const time_t fixedTime = 1262304000; // 2010-01-01: the same bytes from the same content
    if (!manifestText.empty()) {
        // The final 0 tells libzip not to free the buffer. It is borrowed, not copied, so
        // manifestText has to live until zip_close has read it.
        zip_source_t* ms = zip_source_buffer(z, manifestText.data(), manifestText.size(), 0);
        zip_int64_t mi = ms ? zip_file_add(z, ManifestEntry, ms, ZIP_FL_ENC_UTF_8) : -1;
        if (mi < 0) {
            // A successful add passes the source to the archive; after a failed one it is still
            // ours to free. The add also fails for a name already present, so duplicate paths, or
            // a source named like the manifest, end here.
            if (ms)
                zip_source_free(ms);
            return fail("cannot add the manifest");
        }
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(mi), fixedTime, 0);
    }
    for (const Source& s : files) {
        // Start 0 and length -1 mean the whole file. Its contents are read during zip_close, so
        // the source files must stay in place until then.
        zip_source_t* src = zip_source_file(z, s.file.c_str(), 0, -1);
        zip_int64_t i = src ? zip_file_add(z, s.path.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (i < 0) {
            if (src)
                zip_source_free(src);
            return fail("cannot add " + s.file);
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i),
                                 isStoredKind(s.path) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(i), fixedTime, 0);
    }
    // This does the real packing and writing. On success it frees z; on failure z stays valid,
    // which lets fail read the error and discard it.
    if (zip_close(z) != 0)
        return fail("cannot write " + tmp);
    return AtomicFile::commit(tmp, zipPath, why);
}

// Reads the manifest only; the listed files are neither looked up nor checked, which is what
// verify does.
bool BundleArchive::readManifest(const std::string& zipPath, BundleManifest& out,
                                 std::string& why) {
    ZipPtr z = openZip(zipPath, why);
    return z && readManifestEntry(z.get(), out, why);
}

namespace {

// Opens the file an entry is copied to, its folders made first.
bool openCopy(const std::string& extractTo, const std::string& path, std::ofstream& out,
              std::string& why) {
    // Relies on path having passed isSafeBundlePath, which parse does for every listed file. A
    // folder that cannot be made shows up as the failed open below.
    fs::path target = fs::path(extractTo) / path;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    out.open(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        why = "cannot write " + target.string();
        return false;
    }
    return true;
}

// Reads one listed file of the archive and checks its size and checksum against the manifest,
// copying it below extractTo when that is set. `advance` is told each piece read; false from
// it stops the check.
bool verifyEntry(zip_t* z, const BundleFile& f, const std::string& extractTo,
                 std::vector<char>& buf, const std::function<bool(std::uint64_t)>& advance,
                 std::string& why) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, f.path.c_str(), 0, &st) != 0) {
        why = "it lacks " + f.path;
        return false;
    }
    // Turns away a wrong size before anything is unpacked, when the archive records one. The count
    // kept while reading is still needed, as it measures the bytes that really come out.
    if ((st.valid & ZIP_STAT_SIZE) && st.size != f.size) {
        why = f.path + " has " + std::to_string(st.size) + " bytes, not " + std::to_string(f.size);
        return false;
    }
    EntryPtr in(zip_fopen(z, f.path.c_str(), 0));
    if (!in) {
        why = f.path + " cannot be opened (" + zip_strerror(z) + ")";
        return false;
    }
    std::ofstream out;
    if (!extractTo.empty() && !openCopy(extractTo, f.path, out, why))
        return false;
    Sha256 hash;
    std::uint64_t got = 0;
    for (;;) {
        zip_int64_t n = zip_fread(in.get(), buf.data(), buf.size());
        if (n < 0) {
            why = f.path + " is damaged (" + zip_file_strerror(in.get()) + ")";
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::uint64_t>(n);
        // Stops at the first piece that goes past the listed size instead of unpacking the rest.
        // With 100 bytes listed, a piece bringing got to 101 ends the check.
        if (got > f.size) {
            why = f.path + " is longer than its " + std::to_string(f.size) + " bytes";
            return false;
        }
        hash.update(buf.data(), static_cast<size_t>(n));
        if (out)
            out.write(buf.data(), n);
        if (!advance(static_cast<std::uint64_t>(n))) {
            why = "the check was stopped";
            return false;
        }
    }
    // The loop has already refused longer entries, so this catches those that end early.
    if (got != f.size) {
        why = f.path + " has " + std::to_string(got) + " bytes, not " + std::to_string(f.size);
        return false;
    }
    // The digest covers the unpacked bytes, so it does not depend on how the entry was compressed.
    if (hash.hexDigest() != f.sha256) {
        why = "the checksum of " + f.path + " does not match its manifest";
        return false;
    }
    if (out) {
        out.close();
        if (!out) {
            why = "cannot finish writing " + f.path + " below " + extractTo;
            return false;
        }
    }
    return true;
}

} // namespace

// Checks only what the manifest lists; additional entries in the archive are ignored. Files are
// copied while they are being checked, so after a failure some may remain below extractTo,
// including the one that failed. The copies count only once this returns true.
bool BundleArchive::verify(const std::string& zipPath, BundleManifest& manifest, std::string& why,
                           const std::function<bool(float)>& progress,
                           const std::string& extractTo) {
    ZipPtr z = openZip(zipPath, why);
    if (!z || !readManifestEntry(z.get(), manifest, why))
        return false;
    std::uint64_t total = 0, done = 0;
    for (const BundleFile& f : manifest.files)
        total += f.size;
    // Progress is counted in unpacked bytes over all files. With files of 300 and 100 bytes,
    // finishing the first reports 0.75. The test of total avoids dividing by zero, and without a
    // progress callback the check always goes on.
    const std::function<bool(std::uint64_t)> advance = [&](std::uint64_t n) {
        done += n;
        return !progress || !total ||
               progress(static_cast<float>(done) / static_cast<float>(total));
    };
    // One 64 KiB buffer serves all files, and its size also sets how often progress is reported
    // and can stop the check.
    std::vector<char> buf(1 << 16);
    for (const BundleFile& f : manifest.files)
        if (!verifyEntry(z.get(), f, extractTo, buf, advance, why))
            return false;
    // Gives a closing 1.0 even when there were no bytes to count. Its answer is ignored, since
    // everything has been checked by now.
    if (progress)
        progress(1.0f);
    return true;
}

} // namespace bv
