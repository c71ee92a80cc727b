/*
 * Keeps one process-wide list of folder roots behind a mutex and resolves relative paths against
 * it. Each function takes the lock itself; find copies the list and probes the disk after
 * unlocking, so slow file checks do not block a mount.
 */
#include "engine/core/AssetMounts.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace bv {
namespace {

struct MountState {
    std::mutex mutex;
    std::vector<std::string> roots; // newest first
};

MountState& mounts() {
    static MountState s;
    return s;
}

} // namespace

void AssetMounts::mount(const std::string& root) {
    std::lock_guard lock(mounts().mutex);
    auto& r = mounts().roots;
    // Erasing first moves a remounted root to the front: with [b, a], mounting a gives [a, b].
    std::erase(r, root);
    r.insert(r.begin(), root);
}

void AssetMounts::unmountAll() {
    std::lock_guard lock(mounts().mutex);
    mounts().roots.clear();
}

std::vector<std::string> AssetMounts::roots() {
    std::lock_guard lock(mounts().mutex);
    return mounts().roots;
}

std::string AssetMounts::find(const std::string& relativePath) {
    std::vector<std::string> r;
    {
        std::lock_guard lock(mounts().mutex);
        if (mounts().roots.empty())
            return {};
        r = mounts().roots;
    }
    std::error_code ec;
    for (const std::string& root : r) {
        std::string p = root + "/" + relativePath;
        if (std::filesystem::is_regular_file(p, ec))
            return p;
    }
    return {};
}

} // namespace bv
