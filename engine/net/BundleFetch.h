#pragma once
// The cache-or-download fetch of an asset bundle by location and version.
//
// The bundle cache (Paths::cacheDir()/bundles) keeps one folder per location and version with
// the archive as fetched ("bundle.zip") and its unpacked files ("files/"). A fetch
//   1. takes the bundle already opened in this run, if any;
//   2. else checks the cached archive: manifest and every checksum; a damaged or truncated copy
//      is dropped (one log line) and fetched again;
//   3. else downloads the location into a temporary file, checks it the same way, unpacks it
//      and renames both into place, then drops the location's other versions.
// A download that fails its check is an error text and is not kept. The work runs off the main
// thread; progress (0 to 1), the error text and the done state are updated once per frame.
// When done without error, bundle() is the opened bundle.

#include <memory>
#include <string>

#include "engine/core/AsyncOperation.h"

namespace bv {

class AssetBundle;

class BundleFetch : public AsyncOperation {
public:
    static std::shared_ptr<BundleFetch> start(const std::string& location, int version);

    const std::string& location() const { return location_; }
    int version() const { return version_; }
    std::shared_ptr<AssetBundle> bundle() const { return bundle_; }
    // Whether the bundle came from this run's open bundles or the cache, without a download.
    bool fromCache() const { return fromCache_; }

    // Folder of one location and version in the cache.
    static std::string cacheFolder(const std::string& location, int version);

private:
    std::string location_;
    int version_ = 0;
    std::shared_ptr<AssetBundle> bundle_;
    bool fromCache_ = false;
};

} // namespace bv
