/*
 * Keeps the process-wide list of opened bundles behind one mutex and mounts the root folder of a
 * bundle when it is opened. The list holds at most one bundle per location, and lookups hand out
 * shared pointers, so a bundle taken from it outlives closeAll.
 */
#include "engine/net/AssetBundle.h"

#include <algorithm>
#include <mutex>

#include "engine/core/AssetMounts.h"

namespace bv {
namespace {

struct OpenBundles {
    std::mutex mutex;
    std::vector<std::shared_ptr<AssetBundle>> list;
};

OpenBundles& openBundles() {
    static OpenBundles b;
    return b;
}

} // namespace

bool AssetBundle::contains(const std::string& path) const {
    return std::any_of(manifest_.files.begin(), manifest_.files.end(),
                       [&](const BundleFile& f) { return f.path == path; });
}

void AssetBundle::open(const std::shared_ptr<AssetBundle>& bundle) {
    {
        std::lock_guard lock(openBundles().mutex);
        auto& l = openBundles().list;
        // Opening version 2 of a location drops version 1 from the list, so a lookup of version 1
        // then gives null. The lock ends with this block, before mounting.
        std::erase_if(l, [&](const std::shared_ptr<AssetBundle>& b) {
            return b->location() == bundle->location();
        });
        l.push_back(bundle);
    }
    AssetMounts::mount(bundle->root());
}

std::shared_ptr<AssetBundle> AssetBundle::opened(const std::string& location, int version) {
    std::lock_guard lock(openBundles().mutex);
    for (auto& b : openBundles().list)
        if (b->location() == location && b->version() == version)
            return b;
    return nullptr;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::openedAll() {
    std::lock_guard lock(openBundles().mutex);
    return openBundles().list;
}

void AssetBundle::closeAll() {
    {
        std::lock_guard lock(openBundles().mutex);
        openBundles().list.clear();
    }
    AssetMounts::unmountAll();
}

} // namespace bv
