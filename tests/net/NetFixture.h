/*
 * Gives each test a private temporary folder and puts the process-wide cache path, open bundles
 * and download limits into a known state around it. Bundles are built from in-memory files:
 * makeBundle leaves the manifest to the archive writer, while makeRawBundle packs whatever
 * manifest it is handed, which manifestFor can make wrong on purpose. Sources, archives and cache
 * all lie below dir, so removing it clears everything.
 */
#pragma once
// A fresh bundle cache per test, small bundles made on the spot and a loopback server for them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include "engine/core/Paths.h"
#include "engine/net/AssetBundle.h"
#include "engine/net/BundleArchive.h"
#include "engine/net/Download.h"
#include "engine/net/Sha256.h"

namespace bvtest {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>; // path in the bundle -> content

// The stream is a temporary that closes at the end of its statement, so the file is complete when
// this returns.
inline void writeText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A file that can't be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
inline std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class NetFixture : public ::testing::Test {
protected:
    // Process id and test name keep runs in parallel apart. It must stay declared before cache and
    // served, which are built from it.
    fs::path dir = fs::temp_directory_path() /
                   ("bv_net_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path cache = dir / "cache";
    fs::path served = dir / "served";

    void SetUp() override {
        // Removes what a run that ended early may have left under the same name.
        fs::remove_all(dir);
        fs::create_directories(served);
        bv::Paths::setCacheDir(cache.string());
        bv::AssetBundle::closeAll();
        bv::DownloadLimits limits;
        limits.stallSeconds = 1; // a stalled server is given up quickly
        bv::Download::setDefaults(limits);
    }
    void TearDown() override {
        // Bundles are closed before the folder that holds their files is deleted.
        bv::AssetBundle::closeAll();
        bv::Paths::setCacheDir({});
        bv::Download::setDefaults({});
        fs::remove_all(dir);
    }

    // A bundle in the served folder; returns its path.
    fs::path makeBundle(const std::string& file, const std::string& name, const Files& files,
                        int contentVersion = 1) {
        std::vector<bv::BundleArchive::Source> sources;
        // Named after the bundle file, so the sources of two bundles in one test don't mix.
        fs::path src = dir / ("src_" + file);
        for (const auto& [path, text] : files) {
            writeText(src / path, text);
            sources.push_back({path, (src / path).string()});
        }
        bv::BundleManifest m;
        std::string why;
        fs::path out = served / file;
        // A failed write is recorded but doesn't end the test; the path is returned either way.
        EXPECT_TRUE(bv::BundleArchive::write(out.string(), name, contentVersion, sources, m, why))
            << why;
        return out;
    }

    // A bundle whose manifest is given as is (checksums and paths unchecked).
    fs::path makeRawBundle(const std::string& file, const Files& files,
                           const std::string& manifest) {
        std::vector<bv::BundleArchive::Source> sources;
        fs::path src = dir / ("raw_" + file);
        for (const auto& [path, text] : files) {
            writeText(src / path, text);
            sources.push_back({path, (src / path).string()});
        }
        std::string why;
        fs::path out = served / file;
        EXPECT_TRUE(bv::BundleArchive::writeZip(out.string(), sources, manifest, why)) << why;
        return out;
    }

    // Lists true sizes and checksums, except that the named file gets the checksum of its text
    // plus an "x". Its size stays right, so only a checksum test can catch it.
    static std::string manifestFor(const Files& files, const std::string& wrongChecksumOf = {}) {
        bv::BundleManifest m;
        m.name = "raw";
        m.contentVersion = 1;
        for (const auto& [path, text] : files)
            m.files.push_back(
                {path, text.size(),
                 path == wrongChecksumOf ? bv::Sha256::of(text + "x") : bv::Sha256::of(text)});
        return m.toJson();
    }
};

} // namespace bvtest
