#pragma once
// Folders of opened asset bundles. Resources and the scene loader look in them before the asset
// folder, newest first, so a fetched bundle's scenes and assets win over the shipped ones for the
// rest of the run. Safe from any thread.

#include <string>
#include <vector>

namespace bv {

class AssetMounts {
public:
    // A folder laid out like the asset folder ("scenes/", "Resources/", ...). Mounting a folder
    // twice keeps one entry.
    static void mount(const std::string& root);
    static void unmountAll();
    static std::vector<std::string> roots(); // newest first

    // Full path of the newest mounted copy of an asset-folder relative path; empty when none.
    static std::string find(const std::string& relativePath);
};

} // namespace bv
