#pragma once
// Assets loaded by resource path without extension ("DetailSounds/2En/5_En",
// "Pages/05_Triceratops") from the opened asset bundles and the asset folder. Each resource type
// has one loader, installed by its module; a loaded resource is cached, so every user of a path
// shares one object.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace bv {

class Resources {
public:
    template <class R> using Loader = std::function<std::shared_ptr<R>(const std::string& path)>;

    template <class R> static void setLoader(Loader<R> loader) {
        std::lock_guard lock(mutex());
        loaders()[std::type_index(typeid(R))] = [loader](const std::string& p) {
            return std::static_pointer_cast<void>(loader(p));
        };
    }

    // Null (and one log line from the loader) when the resource cannot be loaded.
    template <class R> static std::shared_ptr<R> load(const std::string& path) {
        return std::static_pointer_cast<R>(loadErased(std::type_index(typeid(R)), path));
    }

    // Asset folder holding "Resources/", "scenes/", "StreamingAssets/"...
    static std::string resourcePath(const std::string& path); // assetDir/Resources/path
    // First existing file of path + one of the extensions, in the opened bundles (AssetMounts)
    // and then under resourcePath(path); empty when none.
    static std::string findFile(const std::string& path, std::initializer_list<const char*> exts);

    static void clearCache();
    // Drops every cached resource that nothing but the cache holds any more (and then what
    // only those held), so a scene that is gone or a texture that was replaced stops taking
    // memory; a later load reads it again. Returns how many were dropped. Main thread only,
    // while a renderer runs: a dropped texture's GPU copy is deleted here.
    static size_t unloadUnused();
    // Lets go of `resource`; when nothing but the cache held it, the cache drops it too, at once
    // (a texture that was just replaced, while the next one loads).
    template <class R> static void release(std::shared_ptr<R>&& resource) {
        releaseErased(std::static_pointer_cast<void>(std::move(resource)));
    }

private:
    static std::shared_ptr<void> loadErased(std::type_index type, const std::string& path);
    static void releaseErased(std::shared_ptr<void> resource);
    static std::mutex& mutex();
    static std::unordered_map<std::type_index,
                              std::function<std::shared_ptr<void>(const std::string&)>>&
    loaders();
};

} // namespace bv
