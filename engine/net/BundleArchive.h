#pragma once
// Our asset bundle format: a zip archive holding "manifest.json" and the files of one mode's
// scenes and assets, laid out like the asset folder ("scenes/01_Main.json", "Resources/...").
//
//   {"format": 1, "name": "main", "contentVersion": 3,
//    "files": [{"path": "scenes/01_Main.json", "size": 691, "sha256": "9f2c..."}]}
//
// A bundle is trusted only after its manifest parses and every listed file is present with its
// size and SHA-256; paths are relative, without "." or ".." parts, so nothing lands outside the
// bundle's folder. Entries the manifest does not list are ignored.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bv {

struct BundleFile {
    std::string path;
    std::uint64_t size = 0;
    std::string sha256;
};

struct BundleManifest {
    static constexpr int Format = 1;
    int format = Format;
    std::string name;
    int contentVersion = 0;
    std::vector<BundleFile> files;

    std::string toJson() const;
    static bool parse(const std::string& text, BundleManifest& out, std::string& why);
};

// A relative path that stays inside its folder.
bool isSafeBundlePath(const std::string& path);

class BundleArchive {
public:
    static constexpr const char* ManifestEntry = "manifest.json";

    // Writes the bundle (files: archive path and source file), replacing `zipPath` atomically.
    // Already compressed files (audio, pictures, video) are stored, the rest deflated; entries are
    // in path order with a fixed time, so the same content gives the same bytes.
    struct Source {
        std::string path; // inside the bundle
        std::string file; // on disk
    };
    static bool write(const std::string& zipPath, const std::string& name, int contentVersion,
                      std::vector<Source> files, BundleManifest& written, std::string& why);

    // A plain zip of the files (with manifestText as "manifest.json" when not empty), written the
    // same deterministic, atomic way; expansion files are made with it.
    static bool writeZip(const std::string& zipPath, std::vector<Source> files,
                         const std::string& manifestText, std::string& why);

    // Reads just the manifest; false with why when it is missing or malformed.
    static bool readManifest(const std::string& zipPath, BundleManifest& out, std::string& why);

    // Checks every listed file's size and SHA-256; when extractTo is not empty the files are also
    // written below it (which must be an empty or missing folder). progress gets 0..1 and returns
    // false to stop. False with why on the first fault.
    static bool verify(const std::string& zipPath, BundleManifest& manifest, std::string& why,
                       const std::function<bool(float)>& progress = {},
                       const std::string& extractTo = {});
};

} // namespace bv
