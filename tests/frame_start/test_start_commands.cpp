/*
 * Checks the commands that pack assets for shipping: bundles chosen by include patterns, and the
 * expansion file made from the streaming assets. The fixture writes a small asset tree with files
 * both inside and outside the patterns. Each test runs a builder on it and then opens the result
 * through the engine's own archive or web request code, so writer and reader are tested together.
 */
#include <gtest/gtest.h>

#include "app/frame/StartCommands.h"
#include "engine/core/Log.h"
#include "engine/net/BundleArchive.h"
#include "engine/net/Transfers.h"
#include "engine/net/WebRequest.h"
#include "tests/net/NetFixture.h"

using namespace bvtest;

namespace {

class StartCommandsTest : public NetFixture {
protected:
    fs::path assets = dir / "assets";
    void SetUp() override {
        NetFixture::SetUp();
        writeText(assets / "bundles/bundles.json", R"({"bundles": [
            {"name": "main", "file": "main.bundle", "include": ["scenes/01_Main.json", "Resources/Music/**"]},
            {"name": "ar", "file": "ar.bundle", "include": ["templates/ARDino_*.json"]}]})");
        writeText(assets / "scenes/01_Main.json", "{}");
        writeText(assets / "scenes/02_AR.json", "{}");
        writeText(assets / "Resources/Music/General.ogg", "music");
        writeText(assets / "Resources/Music/Deep/Stage.ogg", "stage music");
        writeText(assets / "templates/ARDino_00_Brachiosaurus.json", "{}");
        writeText(assets / "templates/Other.json", "{}");
        writeText(assets / "StreamingAssets/Vuforia/Pages.dat", "dat");
        writeText(assets / "StreamingAssets/Vuforia/Pages.xml", "xml");
    }
    std::vector<std::string> paths(const fs::path& bundle) {
        bv::BundleManifest m;
        std::string why;
        EXPECT_TRUE(bv::BundleArchive::verify(bundle.string(), m, why)) << why;
        std::vector<std::string> out;
        for (auto& f : m.files)
            out.push_back(f.path);
        return out;
    }
};

} // namespace

TEST_F(StartCommandsTest, BundlesHoldWhatTheirListsNameAndAreRemadeOnlyOnChange) {
    std::string why;
    ASSERT_TRUE(brimvale::buildBundles(assets.string(), (dir / "out").string(), 4, why)) << why;
    // Files come out sorted by path, not in the order of the include list: the scene is named
    // first there but stands last here, as "R" sorts before "s".
    EXPECT_EQ(paths(dir / "out/main.bundle"),
              (std::vector<std::string>{"Resources/Music/Deep/Stage.ogg",
                                        "Resources/Music/General.ogg", "scenes/01_Main.json"}));
    EXPECT_EQ(paths(dir / "out/ar.bundle"),
              (std::vector<std::string>{"templates/ARDino_00_Brachiosaurus.json"}));

    auto stamp = fs::last_write_time(dir / "out/main.bundle");
    // Moving the time back an hour makes a rewrite visible even if both builds fall within one
    // tick of the file clock. It is read back afterwards because the file system may round it.
    fs::last_write_time(dir / "out/main.bundle", stamp - std::chrono::hours(1));
    stamp = fs::last_write_time(dir / "out/main.bundle");
    ASSERT_TRUE(brimvale::buildBundles(assets.string(), (dir / "out").string(), 4, why)) << why;
    EXPECT_EQ(fs::last_write_time(dir / "out/main.bundle"), stamp) << "unchanged content";
    // Both words are five bytes long, so a check by file size alone would miss the change.
    writeText(assets / "Resources/Music/General.ogg", "MUSIC"); // same size, other bytes
    ASSERT_TRUE(brimvale::buildBundles(assets.string(), (dir / "out").string(), 4, why)) << why;
    EXPECT_NE(fs::last_write_time(dir / "out/main.bundle"), stamp);

    writeText(assets / "bundles/bundles.json",
              R"({"bundles": [{"name": "x", "file": "x.bundle", "include": ["nothing/*"]}]})");
    // A pattern that matches nothing fails the build and gives a reason, instead of producing an
    // empty bundle.
    EXPECT_FALSE(brimvale::buildBundles(assets.string(), (dir / "out").string(), 4, why));
    EXPECT_NE(why.find("would hold no file"), std::string::npos);
}

TEST_F(StartCommandsTest, ExpansionFileHoldsTheStreamingAssetsUnderAssets) {
    std::string why;
    // StreamingAssets/Vuforia/Pages.dat is stored as assets/Vuforia/Pages.dat, the name the
    // request below asks for.
    ASSERT_TRUE(brimvale::buildExpansionFile(assets.string(), (dir / "main.obb").string(), why))
        << why;
    bv::BundleManifest m;
    EXPECT_FALSE(bv::BundleArchive::readManifest((dir / "main.obb").string(), m, why))
        << "a plain zip, no manifest";
    // read back the way the copy scenes read it
    auto read = bv::WebRequest::get("jar:file://" + (dir / "main.obb").string() +
                                    "!/assets/Vuforia/Pages.dat");
    // The request runs as a transfer, so its bytes are compared only after the wait.
    bv::Transfers::waitFor(read);
    EXPECT_EQ(read->bytes(), "dat");
    bv::LogCapture quiet;
    EXPECT_EQ(brimvale::runObbCommand({"build"}), 2) << "--out is needed";
}
