#pragma once
// An opened asset bundle: its verified files unpacked in the bundle cache and mounted, so that
// the scene loader and the resource loaders find them (AssetMounts) for the rest of the run.
// Opened bundles are kept here; nothing closes them before the process ends (tests do).

#include <memory>
#include <string>
#include <vector>

#include "engine/net/BundleArchive.h"

namespace bv {

class AssetBundle {
public:
    AssetBundle(std::string location, int version, std::string root, BundleManifest manifest)
        : location_(std::move(location)), version_(version), root_(std::move(root)),
          manifest_(std::move(manifest)) {}

    const std::string& location() const { return location_; }
    int version() const { return version_; }
    const std::string& name() const { return manifest_.name; }
    int contentVersion() const { return manifest_.contentVersion; }
    const std::string& root() const { return root_; } // folder of the unpacked files
    const BundleManifest& manifest() const { return manifest_; }
    bool contains(const std::string& path) const;

    // Keeps the bundle and mounts its folder.
    static void open(const std::shared_ptr<AssetBundle>& bundle);
    static std::shared_ptr<AssetBundle> opened(const std::string& location, int version);
    static std::vector<std::shared_ptr<AssetBundle>> openedAll();
    // Forgets every opened bundle and unmounts it (tests).
    static void closeAll();

private:
    std::string location_;
    int version_;
    std::string root_;
    BundleManifest manifest_;
};

} // namespace bv
