/*
 * Serves loads from one map keyed by resource type and path, filling it through the loader
 * installed for the type. One mutex guards both the map and the loader table; it is not recursive,
 * so loaders are called with it unlocked. Whether a resource is still in use is read off its
 * shared_ptr count, which unloadUnused and releaseErased compare with the number of cache entries
 * for that object.
 */
#include "engine/core/Resources.h"

#include <filesystem>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <map>
#include <vector>

#include "engine/core/AssetMounts.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace bv {
namespace {
using Key = std::pair<std::type_index, std::string>;
std::map<Key, std::shared_ptr<void>>& cache() {
    static std::map<Key, std::shared_ptr<void>> c;
    return c;
}
} // namespace

// Created on first use, like the cache and the loader table, so setLoader works even from another
// file's static initialiser.
std::mutex& Resources::mutex() {
    static std::mutex m;
    return m;
}

std::unordered_map<std::type_index, std::function<std::shared_ptr<void>(const std::string&)>>&
Resources::loaders() {
    static std::unordered_map<std::type_index,
                              std::function<std::shared_ptr<void>(const std::string&)>>
        l;
    return l;
}

std::shared_ptr<void> Resources::loadErased(std::type_index type, const std::string& path) {
    std::function<std::shared_ptr<void>(const std::string&)> loader;
    {
        std::lock_guard lock(mutex());
        auto hit = cache().find({type, path});
        if (hit != cache().end())
            return hit->second;
        auto it = loaders().find(type);
        if (it == loaders().end()) {
            Log::info("No loader for the resource \"" + path + "\" of this type");
            return nullptr;
        }
        // The copy is called once the lock is gone: a loader that loads another resource locks the
        // mutex again.
        loader = it->second;
    }
    std::shared_ptr<void> r = loader(path);
    // A null result is not cached, so the next load of this path runs the loader again.
    if (r) {
        std::lock_guard lock(mutex());
        cache()[{type, path}] = r;
    }
    return r;
}

std::string Resources::resourcePath(const std::string& path) {
    return Paths::join(Paths::join(Paths::assetDir(), "Resources"), path);
}

// The bundles are tried with every extension before the asset folder: with {".png", ".jpg"}, a
// bundled jpg beats a png in the folder.
std::string Resources::findFile(const std::string& path, std::initializer_list<const char*> exts) {
    for (const char* ext : exts) {
        std::string mounted = AssetMounts::find("Resources/" + path + ext);
        if (!mounted.empty())
            return mounted;
    }
    std::string base = resourcePath(path);
    std::error_code ec;
    for (const char* ext : exts) {
        std::string p = base + ext;
        // The error_code overload does not throw; a path that cannot be examined counts as not
        // found.
        if (std::filesystem::is_regular_file(p, ec))
            return p;
    }
    return {};
}

size_t Resources::unloadUnused() {
    size_t dropped = 0;
    for (;;) {
        // let go outside the lock: a resource's destructor may load or drop others
        std::vector<std::shared_ptr<void>> unused;
        {
            std::lock_guard lock(mutex());
            // one object may be cached under several types (a Texture2D is also a Texture)
            std::unordered_map<const void*, long> entries;
            for (const auto& [key, r] : cache())
                ++entries[r.get()];
            for (auto it = cache().begin(); it != cache().end();) {
                // An object cached under two types has two entries: a use_count of 2 means only
                // the cache holds it, 3 means somebody else does too. Moving a pointer into unused
                // leaves the count at 2, so the second entry passes the test as well.
                if (it->second.use_count() == entries[it->second.get()]) {
                    unused.push_back(std::move(it->second));
                    it = cache().erase(it);
                } else {
                    ++it;
                }
            }
        }
        if (unused.empty()) {
#ifdef __GLIBC__
            // freed pictures between live allocations would stay resident otherwise
            if (dropped)
                malloc_trim(0);
#endif
            return dropped;
        }
        // Counts cache entries, so an object cached under two types adds 2.
        dropped += unused.size();
    }
}

void Resources::releaseErased(std::shared_ptr<void> resource) {
    if (!resource)
        return;
    std::vector<std::shared_ptr<void>> unused;
    {
        std::lock_guard lock(mutex());
        long entries = 0;
        for (const auto& [key, r] : cache())
            entries += r == resource ? 1 : 0;
        // The + 1 is the resource parameter itself: for an object cached once and held nowhere
        // else the count is 2.
        if (entries == 0 || resource.use_count() != entries + 1)
            return;
        for (auto it = cache().begin(); it != cache().end();) {
            if (it->second == resource) {
                unused.push_back(std::move(it->second));
                it = cache().erase(it);
            } else {
                ++it;
            }
        }
    }
}

void Resources::clearCache() {
    std::lock_guard lock(mutex());
    // Loaders stay installed, and resources held elsewhere live on, but a later load makes a new
    // object.
    cache().clear();
}

} // namespace bv
