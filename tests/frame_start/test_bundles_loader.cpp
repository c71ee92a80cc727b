/*
 * Runs the bundle loading scene against a local server and checks the chain of six fetches, the
 * cache, the failure panel and the retry. SetUp packs six small bundles into a directory, and the
 * server hands them out and counts the requests for each. openLoader gives the loader the server's
 * address and a version, then opens the scene; stepUntil runs frames while the fetches proceed on
 * their own threads. Server counts add up over a whole test, across engine restarts, so they tell
 * a cached bundle from a fetched one.
 */
#include <gtest/gtest.h>

#include "app/frame/BundlesLoader.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "tests/frame_start/StartFixture.h"
#include "tests/net/BundleServer.h"

using namespace bvtest;
using brimvale::BundlesLoader;

namespace {

class BundlesLoaderTest : public StartFixture {
protected:
    fs::path served = work / "served";
    std::unique_ptr<BundleServer> server;

    void SetUp() override {
        StartFixture::SetUp();
        // the main menu's bundle carries its own scene, told apart by one more object
        std::string mainScene = readText(fs::path(BRIMVALE_ASSET_DIR) / "scenes/01_Main.json");
        // The search text is 12 characters long, so the new object goes in right after the opening
        // bracket. The scene file has to contain that text with exactly this spacing.
        mainScene.insert(mainScene.find("\"objects\": [") + 12, R"({"name": "FromBundle"}, )");
        for (size_t i = 0; i < 6; ++i) {
            std::string name = BundlesLoader::BundleNames()[i];
            // Filler grows from 3000 to 18000 bytes and uses a different letter each time, so no
            // two bundles are alike.
            Files files{
                {"Resources/Notes/" + name + ".txt", "notes of " + name},
                {"Resources/Filler/" + name + ".ogg", std::string(3000 * (i + 1), char('a' + i))}};
            if (name == "main")
                files["scenes/01_Main.json"] = mainScene;
            makeBundle(BundlesLoader::BundleFileNames()[i], name, files);
        }
        server = std::make_unique<BundleServer>(served.string());
    }
    void TearDown() override {
        // The locations are static and would outlast the test, so they are cleared before the
        // server they point to goes away.
        BundlesLoader::SetCommandLineLocations({}, 0);
        server.reset();
        StartFixture::TearDown();
    }
    void makeBundle(const std::string& file, const std::string& name, const Files& files) {
        std::vector<bv::BundleArchive::Source> sources;
        for (const auto& [path, text] : files) {
            // The archive writer takes files from disk, so each text is written out first. A
            // source pairs the path inside the bundle with the path on disk.
            writeText(work / "src" / name / path, text);
            sources.push_back({path, (work / "src" / name / path).string()});
        }
        bv::BundleManifest m;
        std::string why;
        // ASSERT_TRUE returns from the function it stands in, so this helper has to return void,
        // and a failure here does not itself stop SetUp.
        ASSERT_TRUE(bv::BundleArchive::write((served / file).string(), name, 1, sources, m, why))
            << why;
    }
    // Looked up on each call because a new engine or the opening of the main menu removes the
    // component. The result is null then, so flags() may be called only while the loading scene is
    // open.
    BundlesLoader* loader() const {
        bv::GameObject* g = bv::GameObject::find("BundlesLoader");
        return g ? g->getComponent<BundlesLoader>() : nullptr;
    }
    void openLoader(int version) {
        // Set before the scene is opened, so the loader has the address and version when it
        // starts.
        BundlesLoader::SetCommandLineLocations(server->url(), version);
        engine->scenes().loadScene("BundleLoader");
        engine->step();
        ASSERT_NE(loader(), nullptr);
    }
    std::vector<bool> flags() const { return loader()->completeDownLoads; }
    int requestsOf(size_t i) const { return server->requests(BundlesLoader::BundleFileNames()[i]); }
};

} // namespace

TEST_F(BundlesLoaderTest, FetchesTheSixThenFillsTheBarAndOpensTheMainMenu) {
    openLoader(1);
    EXPECT_EQ(loader()->pathStage, server->url() + "/stage.bundle");
    int fetched = stepUntil([&] { return loader()->isLastDone; });
    ASSERT_GT(fetched, 0);
    EXPECT_EQ(flags(), std::vector<bool>(6, true));
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(requestsOf(i), 1) << i;

    // three seconds of a climbing bar, then the main menu from the bundle
    bv::Slider* bar = loader()->slider;
    std::vector<float> values;
    size_t waitingChecks = 0;
    int finishing = stepUntil([&] {
        // Opening the main menu closes the loading scene and its slider with it, so the bar is
        // read only until then.
        if (!open("01_Main")) {
            values.push_back(bar->value);
            waitingChecks = std::max(waitingChecks, engine->routines().count());
        }
        return open("01_Main");
    });
    // Three seconds at 60 frames a second are 180 frames, plus one for the opening itself.
    EXPECT_NEAR(finishing, 181, 2);
    ASSERT_GT(values.size(), 170u);
    EXPECT_LT(values.front(), 0.02f);
    EXPECT_GT(values.back(), 0.97f);
    // Equal neighbours are allowed; the bar must just not go back.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_FALSE(open("BundleLoader"));
    EXPECT_NE(bv::GameObject::find("FromBundle"), nullptr) << "the menu came from its bundle";
    EXPECT_EQ(readText(bv::Resources::findFile("Notes/stage", {".txt"})), "notes of stage");
    // one waiting check per frame of the finish, and none outlives the scene
    EXPECT_GT(waitingChecks, 170u);
    EXPECT_LT(engine->routines().count(), 5u);

    // the next run: all six in the cache at this version, no request
    bv::AssetBundle::closeAll();
    startEngine();
    openLoader(1);
    int cachedFrames = stepUntil([&] { return loader()->isLastDone; });
    EXPECT_GT(cachedFrames, 0);
    // Still the six requests of the first run: closing the bundles and restarting the engine leave
    // the cache directory alone.
    EXPECT_EQ(server->totalRequests(), 6);
    EXPECT_GT(stepUntil([&] { return open("01_Main"); }), 0);
    EXPECT_NE(bv::GameObject::find("FromBundle"), nullptr);

    // a raised version fetches every bundle again
    bv::AssetBundle::closeAll();
    startEngine();
    // The server's files are the same as before, so the higher version alone causes the new
    // requests.
    openLoader(2);
    ASSERT_GT(stepUntil([&] { return loader()->isLastDone; }), 0);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(requestsOf(i), 2) << i;
}

TEST_F(BundlesLoaderTest, AFailedFourthFetchStopsTheChainUntilRetried) {
    struct Case {
        std::string what;
        std::function<void()> breakIt;
        std::string logged;
    };
    // Kept aside because the checksum case overwrites the served file.
    fs::copy_file(served / "loading.bundle", work / "loading.good");
    // a bundle whose manifest promises other bytes than it holds
    auto wrongChecksum = [&] {
        Files files{{"Resources/Notes/loading.txt", "notes of loading"}};
        bv::BundleManifest m;
        m.name = "loading";
        // The length of 16 is true for "notes of loading", so the size agrees and just the digest
        // is wrong.
        m.files.push_back({"Resources/Notes/loading.txt", 16, bv::Sha256::of("other notes of ld")});
        writeText(work / "src/bad/Resources/Notes/loading.txt", "notes of loading");
        std::string why;
        ASSERT_TRUE(
            bv::BundleArchive::writeZip((served / "loading.bundle").string(),
                                        {{"Resources/Notes/loading.txt",
                                          (work / "src/bad/Resources/Notes/loading.txt").string()}},
                                        m.toJson(), why));
    };
    for (const Case& c :
         {Case{"not found", [&] { server->fail("loading.bundle", 404); }, "HTTP 404"},
          Case{"dropped", [&] { server->dropHalfway("loading.bundle"); }, "transfer closed"},
          Case{"stalled", [&] { server->stallHalfway("loading.bundle"); }, "no data came"},
          Case{"wrong checksum", wrongChecksum, "failed its check"}}) {
        SCOPED_TRACE(c.what);
        bv::AssetBundle::closeAll();
        // Without an empty cache the first three bundles would not be requested again in the later
        // cases.
        fs::remove_all(cache);
        startEngine();
        int before[6];
        // Counts so far are noted because the same server serves all four cases.
        for (size_t i = 0; i < 6; ++i)
            before[i] = requestsOf(i);
        c.breakIt();
        // Opened before the scene starts, so that messages from the first fetch on are caught.
        bv::LogCapture log;
        openLoader(1);
        // find gives null for the hidden panel, so its result tells here and below whether the
        // panel is showing.
        bv::GameObject* panel = bv::GameObject::find("Canvas/FailurePanel");
        EXPECT_EQ(panel, nullptr) << "hidden while fetching";
        // The stalled case needs the one second of real time set as the limit in StartFixture.
        // 3000 frames with a pause of 0.5 ms each last at least 1.5 s, which leaves room for it.
        ASSERT_GT(stepUntil([&] { return bv::GameObject::find("Canvas/FailurePanel") != nullptr; }),
                  0);
        // Bundles are fetched one after another: index 3 is the loading bundle that fails, so 4
        // and 5 are never reached.
        EXPECT_EQ(flags(), (std::vector<bool>{true, true, true, false, false, false}));
        EXPECT_TRUE(log.containsSubstring(c.logged))
            << (log.lines().empty() ? "" : log.lines().back());
        EXPECT_EQ(requestsOf(4), before[4]) << "the stage play bundle is not asked for";
        EXPECT_EQ(requestsOf(5), before[5]) << "nor the stage selection bundle";
        // it does not move on by itself
        engine->run(240); // longer than the three seconds of a finish
        EXPECT_FALSE(loader()->isLastDone);
        EXPECT_FALSE(open("01_Main"));

        // mended, the retry button runs the chain again; the first three are open already
        server->heal();
        // Needed for the checksum case, where healing the server can't mend the file itself. In
        // the others it copies the same bytes.
        fs::copy_file(work / "loading.good", served / "loading.bundle",
                      fs::copy_options::overwrite_existing);
        bv::GameObject::find("Canvas/FailurePanel/RetryButton")
            ->getComponent<bv::Button>()
            ->press();
        // Checked without a step in between, so the press itself has to hide the panel.
        EXPECT_EQ(bv::GameObject::find("Canvas/FailurePanel"), nullptr);
        ASSERT_GT(stepUntil([&] { return open("01_Main"); }), 0);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(requestsOf(i), before[i] + 1) << i;
        // The fifth bundle is asked for once, now that the fourth has succeeded. The fourth is
        // requested both in the failed pass and in the retry.
        EXPECT_EQ(requestsOf(4), before[4] + 1);
    }
}
