#include "engine/core/Resources.h"

#include <filesystem>
#include <map>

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
        loader = it->second;
    }
    std::shared_ptr<void> r = loader(path);
    if (r) {
        std::lock_guard lock(mutex());
        cache()[{type, path}] = r;
    }
    return r;
}

std::string Resources::resourcePath(const std::string& path) {
    return Paths::join(Paths::join(Paths::assetDir(), "Resources"), path);
}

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
        if (std::filesystem::is_regular_file(p, ec))
            return p;
    }
    return {};
}

void Resources::clearCache() {
    std::lock_guard lock(mutex());
    cache().clear();
}

} // namespace bv
