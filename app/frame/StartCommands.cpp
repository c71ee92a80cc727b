/*
 * Packs the app's assets into bundle archives or one expansion zip for the command line. Each run
 * function checks its words with parseArgs, calls its build function and turns the result into
 * output and an exit code. Both builds list files through assetFiles; buildBundles then picks
 * files by the patterns in bundles.json and rewrites an archive only when it differs. Failures
 * travel upward as false plus a reason in `why`.
 */
#include "app/frame/StartCommands.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include <fnmatch.h>
#include <nlohmann/json.hpp>

#include "engine/core/ExitCodes.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "engine/net/BundleArchive.h"
#include "engine/net/Sha256.h"

#ifndef BRIMVALE_BUNDLE_VERSION
// Used only when the build defines no number itself.
#define BRIMVALE_BUNDLE_VERSION 1
#endif

namespace brimvale {
namespace fs = std::filesystem;
namespace {

// "**" as the last part takes everything below; "*" and "?" stay within one part
bool matches(const std::string& pattern, const std::string& path) {
    if (pattern.size() >= 3 && pattern.compare(pattern.size() - 3, 3, "/**") == 0) {
        std::string prefix = pattern.substr(0, pattern.size() - 2);
        return path.rfind(prefix, 0) == 0;
    }
    return fnmatch(pattern.c_str(), path.c_str(), FNM_PATHNAME) == 0;
}

// Lists the regular files below root as paths relative to it. A root that cannot be opened gives
// an empty list, which callers notice as having no sources.
std::vector<std::string> assetFiles(const fs::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec))
            out.push_back(fs::relative(it->path(), root, ec).generic_string());
    }
    // Directory order is unspecified. Sorting gives the same order on every run, which the
    // manifest comparison in buildBundles relies on.
    std::sort(out.begin(), out.end());
    return out;
}

// Fills the outputs from option and value pairs and stops at the first problem. A null version
// means the command has no such option, so "--version" is then refused as unexpected.
bool parseArgs(const std::vector<std::string>& args, std::string& out, std::string& assets,
               int* version, std::string& why) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option needs a word after it; a final "--out" with no value falls through to the
        // unexpected argument message.
        if ((a == "--out" || a == "--assets" || (a == "--version" && version)) &&
            i + 1 < args.size()) {
            const std::string& v = args[++i];
            if (a == "--out")
                out = v;
            else if (a == "--assets")
                assets = v;
            else {
                // stoi throws for text without a leading number and for a number too large for
                // int; both end in the same message.
                try {
                    *version = std::stoi(v);
                } catch (...) {
                    why = "--version needs a number, not '" + v + "'";
                    return false;
                }
            }
        } else {
            why = "unexpected argument '" + a + "'";
            return false;
        }
    }
    if (out.empty()) {
        why = "--out is missing";
        return false;
    }
    if (assets.empty())
        assets = bv::Paths::assetDir();
    return true;
}

} // namespace

int buildBundleVersion() {
    return BRIMVALE_BUNDLE_VERSION;
}

// Stops at the first bundle that fails; archives finished earlier in the loop stay on disk.
// `written` may be null.
bool buildBundles(const std::string& assetDir, const std::string& outDir, int version,
                  std::string& why, std::vector<std::string>* written) {
    const fs::path defs = fs::path(assetDir) / "bundles" / "bundles.json";
    std::string text, error;
    if (!bv::readTextFileLimited(defs.string(), bv::MaxContentFileBytes, text, error)) {
        why = defs.string() + ": cannot be read (" + error + ")";
        return false;
    }
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        why = defs.string() + ": " + e.what();
        return false;
    }
    // This also catches a document whose top level is not an object, because contains is false for
    // it.
    if (!doc.contains("bundles") || !doc["bundles"].is_array()) {
        why = defs.string() + ": no \"bundles\" list";
        return false;
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    // Listed once, before any archive is written, and used for every bundle.
    const std::vector<std::string> files = assetFiles(assetDir);
    for (const auto& b : doc["bundles"]) {
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string() ||
            !b.contains("file") || !b["file"].is_string() || !b.contains("include") ||
            !b["include"].is_array()) {
            why = defs.string() + ": each bundle needs a name, a file and an include list";
            return false;
        }
        const std::string name = b["name"].get<std::string>();
        std::vector<bv::BundleArchive::Source> sources;
        for (const std::string& f : files) {
            for (const auto& p : b["include"]) {
                if (p.is_string() && matches(p.get<std::string>(), f)) {
                    sources.push_back({f, (fs::path(assetDir) / f).string()});
                    // One match is enough: a file that fits two patterns of a bundle goes in once.
                    // The same file may still go into another bundle.
                    break;
                }
            }
        }
        // An include list that matches nothing, for instance through a misspelt folder, fails the
        // build instead of producing an empty archive.
        if (sources.empty()) {
            why = "the bundle " + name + " would hold no file";
            return false;
        }
        const std::string target = (fs::path(outDir) / b["file"].get<std::string>()).string();
        // the same content gives the same manifest: leave the archive alone then
        bv::BundleManifest wanted, existing;
        // The manifest is worked out from the source files first, so it can be compared before the
        // target is touched.
        wanted.name = name;
        wanted.contentVersion = version;
        for (const auto& src : sources) {
            bv::BundleFile f{src.path, fs::file_size(src.file, ec), {}};
            // file_size reports failure through ec, so ec is tested before the entry is used; the
            // hash is then filled in place.
            if (ec || !bv::Sha256::ofFile(src.file, f.sha256, why)) {
                why = "cannot read " + src.file;
                return false;
            }
            wanted.files.push_back(std::move(f));
        }
        std::string ignored;
        // The tests run in order and stop at the first failure, so a missing, unreadable,
        // different or damaged archive is written anew. The verify step is needed because a
        // matching manifest alone says nothing about the packed bytes.
        bool same = fs::exists(target, ec) &&
                    bv::BundleArchive::readManifest(target, existing, ignored) &&
                    existing.toJson() == wanted.toJson() &&
                    bv::BundleArchive::verify(target, existing, ignored);
        if (!same) {
            bv::BundleManifest manifest;
            if (!bv::BundleArchive::write(target, name, version, sources, manifest, why))
                return false;
        }
        // Archives left alone are listed too, so the caller gets every target and not just the
        // rewritten ones.
        if (written)
            written->push_back(target);
    }
    return true;
}

// Packs everything under StreamingAssets with "assets/" in front, so "Vuforia/a.xml" is stored as
// "assets/Vuforia/a.xml". Unlike the bundles, the file is written on every call.
bool buildExpansionFile(const std::string& assetDir, const std::string& outFile, std::string& why) {
    const fs::path streaming = fs::path(assetDir) / "StreamingAssets";
    std::vector<bv::BundleArchive::Source> sources;
    for (const std::string& f : assetFiles(streaming))
        sources.push_back({"assets/" + f, (streaming / f).string()});
    if (sources.empty()) {
        why = "no streaming assets in " + streaming.string();
        return false;
    }
    std::error_code ec;
    // A bare file name such as "out.obb" has no parent folder, so there is nothing to create.
    if (fs::path(outFile).has_parent_path())
        fs::create_directories(fs::path(outFile).parent_path(), ec);
    return bv::BundleArchive::writeZip(outFile, sources, {}, why);
}

// Returns 2 for wrong usage, NotDone when the build fails and 0 on success, when the archive paths
// go to standard output.
int runBundlesCommand(const std::vector<std::string>& args) {
    std::string out, assets, why;
    int version = buildBundleVersion();
    // The empty check must come first, as both args[0] and begin() + 1 need at least one word.
    // When the first word is wrong parseArgs never runs, so `why` stays empty and the message asks
    // for 'build'.
    if (args.empty() || args[0] != "build" ||
        !parseArgs({args.begin() + 1, args.end()}, out, assets, &version, why)) {
        std::cerr << "brimvale bundles: " << (why.empty() ? "expected 'build'" : why)
                  << "\nUsage: brimvale bundles build --out DIR [--assets DIR] [--version N]\n";
        return 2;
    }
    std::vector<std::string> written;
    if (!buildBundles(assets, out, version, why, &written)) {
        std::cerr << "brimvale bundles: " << why << "\n";
        return bv::exitcode::NotDone;
    }
    for (const std::string& w : written)
        std::cout << w << "\n";
    return 0;
}

int runObbCommand(const std::vector<std::string>& args) {
    std::string out, assets, why;
    // The null pointer makes parseArgs refuse "--version", since an expansion file carries no
    // version here.
    if (args.empty() || args[0] != "build" ||
        !parseArgs({args.begin() + 1, args.end()}, out, assets, nullptr, why)) {
        std::cerr << "brimvale obb: " << (why.empty() ? "expected 'build'" : why)
                  << "\nUsage: brimvale obb build --out FILE [--assets DIR]\n";
        return 2;
    }
    if (!buildExpansionFile(assets, out, why)) {
        std::cerr << "brimvale obb: " << why << "\n";
        return bv::exitcode::NotDone;
    }
    std::cout << out << "\n";
    return 0;
}

} // namespace brimvale
