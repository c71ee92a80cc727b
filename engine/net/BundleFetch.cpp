/*
 * Gets a bundle in two halves: fetchWork does the slow disk and network work on a worker thread,
 * and a completion then registers the result with AssetBundle. The halves share one Outcome, which
 * the worker fills and the completion reads after the worker has been joined, so it needs no lock.
 * openArchive serves both the cached copy and a fresh download. It leaves a stamp file beside the
 * unpacked files so that a later run can skip the unpacking.
 */
#include "engine/net/BundleFetch.h"

#include <cstdio>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/net/AssetBundle.h"
#include "engine/net/AtomicFile.h"
#include "engine/net/BundleArchive.h"
#include "engine/net/Download.h"
#include "engine/net/Sha256.h"
#include "engine/net/Transfers.h"

namespace bv {
namespace fs = std::filesystem;
namespace {

constexpr const char* ArchiveName = "bundle.zip";
constexpr const char* FilesName = "files";
constexpr const char* StampName = ".manifest-sha256";

std::string locationKey(const std::string& location) {
    // The first 24 hex digits of the digest give a folder name of fixed length without slashes or
    // colons, whatever the location contains.
    return Sha256::of(location).substr(0, 24);
}

std::string readSmallFile(const fs::path& p) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f)
        return {};
    // Room for the 64 digits of a stamp. A missing file reads as empty and a longer one is cut at
    // 128 bytes, so neither can equal a stamp.
    char buf[128];
    size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    return std::string(buf, n);
}

struct Outcome {
    std::shared_ptr<AssetBundle> bundle;
    bool fromCache = false;
};

// Checks the archive and makes sure its unpacked files are in place; the unpacking is skipped
// when the folder already holds this very manifest's files.
bool openArchive(const fs::path& dir, const std::string& location, int version,
                 TransferState& state, float from, float to, Outcome& out, std::string& why) {
    const fs::path archive = dir / ArchiveName;
    const fs::path files = dir / FilesName;
    BundleManifest manifest;
    if (!BundleArchive::readManifest(archive.string(), manifest, why))
        return false;
    const std::string stamp = Sha256::of(manifest.toJson());
    const bool unpacked = readSmallFile(files / StampName) == stamp;
    std::string target;
    std::error_code ec;
    // Unpacking goes to a temporary folder, so an interrupted run leaves no half-filled folder
    // under the final name. With a matching stamp target stays empty and verify only checks the
    // archive.
    if (!unpacked)
        target = AtomicFile::temporaryPath((dir / FilesName).string());
    // Maps 0..1 onto the caller's share: with from 0.9 and to 1, a value of 0.5 shows as 0.95. A
    // cancel makes verify fail like damage does, so callers must ask state.cancelled() to tell the
    // two apart.
    auto progress = [&](float f) {
        state.setProgress(from + (to - from) * f);
        return !state.cancelled();
    };
    if (!BundleArchive::verify(archive.string(), manifest, why, progress, target)) {
        if (!target.empty())
            fs::remove_all(target, ec);
        return false;
    }
    if (!unpacked) {
        std::string stampError;
        // Written only after verify has succeeded and before the rename, so a stamp in the final
        // folder means that the unpacking was completed.
        if (!AtomicFile::write((fs::path(target) / StampName).string(), stamp, stampError)) {
            why = stampError;
            fs::remove_all(target, ec);
            return false;
        }
        // The old folder has to go first, because a rename onto a folder that is not empty fails.
        // The rename overwrites ec, so its result alone decides.
        fs::remove_all(files, ec);
        fs::rename(target, files, ec);
        if (ec) {
            why = "cannot put the unpacked files in place: " + ec.message();
            fs::remove_all(target, ec);
            return false;
        }
    }
    out.bundle =
        std::make_shared<AssetBundle>(location, version, files.string(), std::move(manifest));
    return true;
}

// Returns the error text, empty on success. A damaged cached copy falls through to the download,
// and progress then starts again from 0.
std::string fetchWork(const std::string& location, int version, TransferState& state,
                      Outcome& out) {
    const fs::path root = fs::path(Paths::cacheDir()) / "bundles";
    const std::string key = locationKey(location);
    const fs::path dir = root / (key + "-v" + std::to_string(version));
    std::error_code ec;
    if (fs::is_regular_file(dir / ArchiveName, ec)) {
        std::string why;
        if (openArchive(dir, location, version, state, 0, 1, out, why)) {
            out.fromCache = true;
            return {};
        }
        // Asked before the folder is removed: a cancelled check also returns false, and a good
        // cached copy would otherwise be deleted.
        if (state.cancelled())
            return "Fetch of " + location + " was cancelled";
        Log::info("The cached bundle " + location + " (version " + std::to_string(version) +
                  ") is damaged and is fetched again: " + why);
        fs::remove_all(dir, ec);
    }
    fs::create_directories(dir, ec);
    if (ec)
        return "Cannot create the bundle cache " + dir.string() + ": " + ec.message();

    // The archive gets its final name only through the commit below, so a broken download is not
    // taken for a cached bundle by the next run.
    const std::string part = AtomicFile::temporaryPath((dir / ArchiveName).string());
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f)
        return "Cannot write the bundle cache " + part;
    DownloadLimits limits = Download::defaults();
    limits.progressFrom = 0;
    // The download fills the first nine tenths of the progress; checking and unpacking take the
    // rest.
    limits.progressTo = 0.9f;
    std::string error = Download::run(
        location, [f](const char* d, size_t n) { return std::fwrite(d, 1, n, f) == n; }, state,
        limits);
    // The last buffered bytes may reach the disk only here, so a full disk can show up after a
    // successful transfer. A transfer error is kept in preference, as it came first.
    bool flushed = std::fflush(f) == 0;
    std::fclose(f);
    if (error.empty() && !flushed)
        error = "Cannot write the bundle cache " + part;
    if (!error.empty()) {
        fs::remove(part, ec);
        fs::remove(dir, ec); // only when empty: nothing else of it is kept
        return error;
    }
    std::string why;
    if (!AtomicFile::commit(part, (dir / ArchiveName).string(), why))
        return why;
    if (!openArchive(dir, location, version, state, 0.9f, 1, out, why)) {
        fs::remove_all(dir, ec);
        if (state.cancelled())
            return "Fetch of " + location + " was cancelled";
        return "The bundle " + location + " failed its check: " + why;
    }
    // only one version of a location is kept
    for (const auto& e : fs::directory_iterator(root, ec)) {
        // Reached only once the new version has passed its check, so a failed fetch leaves the
        // older versions alone. After fetching version 3, a folder ending in "-v2" with the same
        // key goes, while other locations have other keys and stay.
        std::string name = e.path().filename().string();
        if (name != dir.filename().string() && name.rfind(key + "-v", 0) == 0)
            fs::remove_all(e.path(), ec);
    }
    return {};
}

} // namespace

std::string BundleFetch::cacheFolder(const std::string& location, int version) {
    return (fs::path(Paths::cacheDir()) / "bundles" /
            (locationKey(location) + "-v" + std::to_string(version)))
        .string();
}

std::shared_ptr<BundleFetch> BundleFetch::start(const std::string& location, int version) {
    auto op = std::make_shared<BundleFetch>();
    op->location_ = location;
    op->version_ = version;
    // An open bundle still passes through Transfers with empty work, so the operation becomes done
    // in a later poll, as it does for a real fetch, and not inside start.
    if (auto open = AssetBundle::opened(location, version)) {
        Transfers::start(
            op, [](TransferState&) { return std::string(); },
            [open](AsyncOperation& o) {
                auto& self = static_cast<BundleFetch&>(o);
                self.bundle_ = open;
                self.fromCache_ = true;
                return std::string();
            });
        return op;
    }
    auto outcome = std::make_shared<Outcome>();
    Transfers::start(
        op,
        [location, version, outcome](TransferState& state) {
            return fetchWork(location, version, state, *outcome);
        },
        [outcome](AsyncOperation& o) {
            // Runs only when fetchWork returned no error, so bundle_ stays null after a failure.
            auto& self = static_cast<BundleFetch&>(o);
            AssetBundle::open(outcome->bundle);
            self.bundle_ = outcome->bundle;
            self.fromCache_ = outcome->fromCache;
            return std::string();
        });
    return op;
}

} // namespace bv
