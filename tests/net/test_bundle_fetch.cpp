/*
 * Runs complete fetches from a loopback server or a local file and follows their effects: the
 * opened bundle, the cache folder, the server's request count and the error text. The fixture's
 * fetch blocks until the operation is done, so most tests read as plain sequences; the last one
 * holds the operation itself in order to let go of it early. Open bundles are shared by the whole
 * process, so a test calls closeAll when the next fetch must go past them to the cache or the
 * server.
 */
#include <gtest/gtest.h>

#include "engine/assets/SceneLoader.h"
#include "engine/core/AssetMounts.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/net/BundleFetch.h"
#include "engine/net/Transfers.h"
#include "tests/net/BundleServer.h"
#include "tests/net/NetFixture.h"

using namespace bvtest;

namespace {

class BundleFetchTest : public NetFixture {
protected:
    // The .ogg text is expected to lie uncompressed in the archive; the damage test searches the
    // raw bytes for it.
    Files files{{"scenes/ZZ_Bundled.json", R"({"objects": [{"name": "FromBundle"}]})"},
                {"Resources/Notes/Hello.txt", "hello from the bundle"},
                {"Resources/Notes/Song.ogg", "a stored, uncompressed song"}};

    // Starts a fetch and waits for its end, good or bad. Failure is not thrown but stays in the
    // returned operation, so callers look at error() first.
    std::shared_ptr<bv::BundleFetch> fetch(const std::string& location, int version) {
        auto op = bv::BundleFetch::start(location, version);
        bv::Transfers::waitFor(op);
        return op;
    }
};

} // namespace

TEST_F(BundleFetchTest, DownloadsOnceThenOpensFromTheCache) {
    makeBundle("main.bundle", "main", files);
    BundleServer server(served.string());
    const std::string location = server.url() + "/main.bundle";

    auto first = fetch(location, 1);
    // Comparing with an empty text makes a failing test print the actual error.
    ASSERT_EQ(first->error(), "");
    ASSERT_NE(first->bundle(), nullptr);
    EXPECT_FALSE(first->fromCache());
    EXPECT_FLOAT_EQ(first->progress(), 1.0f);
    EXPECT_EQ(first->bundle()->name(), "main");
    // the scene loader and the resource loaders find the bundle's files
    EXPECT_EQ(bv::SceneLoader::scenePath("ZZ_Bundled"),
              first->bundle()->root() + "/scenes/ZZ_Bundled.json");
    // Asked for without its extension, which comes from the list of candidates.
    EXPECT_EQ(readText(bv::Resources::findFile("Notes/Hello", {".txt"})), "hello from the bundle");
    EXPECT_EQ(server.requests("main.bundle"), 1);

    // the same run: the open bundle; a later run: the cache. Neither asks the server.
    EXPECT_TRUE(fetch(location, 1)->fromCache());
    // Stands in for a restart: the bundle's files can no longer be found, while the copy in the
    // cache remains.
    bv::AssetBundle::closeAll();
    EXPECT_TRUE(bv::Resources::findFile("Notes/Hello", {".txt"}).empty());
    auto cached = fetch(location, 1);
    ASSERT_EQ(cached->error(), "");
    EXPECT_TRUE(cached->fromCache());
    EXPECT_EQ(readText(bv::Resources::findFile("Notes/Hello", {".txt"})), "hello from the bundle");
    EXPECT_EQ(server.requests("main.bundle"), 1);

    // another version is fetched anew, and the old one leaves the cache
    bv::AssetBundle::closeAll();
    // The file on the server is still the same one, with content version 1. The version asked for
    // decides alone whether the cached copy will do.
    auto next = fetch(location, 2);
    ASSERT_EQ(next->error(), "");
    EXPECT_FALSE(next->fromCache());
    EXPECT_EQ(server.requests("main.bundle"), 2);
    EXPECT_FALSE(fs::exists(bv::BundleFetch::cacheFolder(location, 1)));
}

TEST_F(BundleFetchTest, DamagedCachedCopyIsDroppedAndFetchedAgain) {
    makeBundle("main.bundle", "main", files);
    BundleServer server(served.string());
    const std::string location = server.url() + "/main.bundle";
    ASSERT_EQ(fetch(location, 1)->error(), "");
    // The bundle is closed before its archive is changed, and so that the next fetch can't simply
    // return the open one.
    bv::AssetBundle::closeAll();

    const fs::path archive = fs::path(bv::BundleFetch::cacheFolder(location, 1)) / "bundle.zip";
    for (const char* damage : {"truncated", "one byte changed"}) {
        // The second round starts from a sound archive again, because the first round's new
        // download has replaced the damaged one.
        std::string bytes = readText(archive);
        if (std::string(damage) == "truncated")
            bytes.resize(bytes.size() * 2 / 3);
        else {
            // Changing the lowest bit turns the "u" of "uncompressed" into a "t". The length stays
            // the same and the zip can still be read, so only a check of the content notices it.
            size_t at = bytes.find("uncompressed song");
            ASSERT_NE(at, std::string::npos);
            bytes[at] ^= 1;
        }
        writeText(archive, bytes);
        int before = server.requests("main.bundle");
        bv::LogCapture log;
        auto again = fetch(location, 1);
        EXPECT_EQ(again->error(), "") << damage;
        EXPECT_FALSE(again->fromCache()) << damage;
        // Exactly one more request: the damaged copy costs a single new download.
        EXPECT_EQ(server.requests("main.bundle"), before + 1) << damage;
        EXPECT_TRUE(log.containsSubstring("is damaged and is fetched again")) << damage;
        EXPECT_EQ(readText(bv::Resources::findFile("Notes/Hello", {".txt"})),
                  "hello from the bundle");
        bv::AssetBundle::closeAll();
    }
}

TEST_F(BundleFetchTest, FailedFetchesAreErrorTextsAndLeaveNothingOpen) {
    makeBundle("main.bundle", "main", files);
    // This one downloads without trouble and fails only when its content is checked.
    makeRawBundle("bad.bundle", files, manifestFor(files, "Resources/Notes/Hello.txt"));
    BundleServer server(served.string());
    server.fail("gone.bundle", 404);
    struct Case {
        std::string file;
        std::string reason;
        // Runs just before its own fetch, because heal() at the end of each round wipes what was
        // set earlier.
        std::function<void()> arrange;
    };
    for (const Case& c : {
             Case{"gone.bundle", "HTTP 404", [] {}},
             Case{"main.bundle", "no data came for 1 seconds",
                  [&] { server.stallHalfway("main.bundle"); }},
             Case{"main.bundle", "transfer closed", [&] { server.dropHalfway("main.bundle"); }},
             Case{"bad.bundle", "failed its check: the checksum of Resources/Notes/Hello.txt",
                  [] {}},
         }) {
        c.arrange();
        const std::string location = server.url() + "/" + c.file;
        auto op = fetch(location, 1);
        EXPECT_TRUE(op->isDone());
        EXPECT_NE(op->error(), "") << c.file;
        EXPECT_NE(op->error().find(c.reason), std::string::npos) << op->error();
        EXPECT_NE(op->error().find(location), std::string::npos) << "names the location";
        EXPECT_EQ(op->bundle(), nullptr);
        // No mounted folder is left, so no loader can find files of a bundle that failed.
        EXPECT_TRUE(bv::AssetMounts::roots().empty());
        EXPECT_FALSE(fs::exists(fs::path(bv::BundleFetch::cacheFolder(location, 1)) / "bundle.zip"))
            << "nothing half-fetched or unchecked is kept";
        server.heal();
    }
    // once the server behaves, the same location comes in
    auto healed = fetch(server.url() + "/main.bundle", 1);
    EXPECT_EQ(healed->error(), "");
    EXPECT_NE(healed->bundle(), nullptr);
}

TEST_F(BundleFetchTest, LocalFilesAndUnknownSchemes) {
    fs::path bundle = makeBundle("main.bundle", "main", files);
    // Version 3 is just the caller's number; the bundle carries content version 1 and is accepted
    // all the same.
    auto local = fetch("file://" + bundle.string(), 3);
    ASSERT_EQ(local->error(), "");
    EXPECT_EQ(local->bundle()->name(), "main");

    // Must be refused for its scheme, not for a failed connection, hence the check on the text.
    EXPECT_NE(fetch("ftp://example.invalid/main.bundle", 1)->error().find("only file://"),
              std::string::npos);
    EXPECT_NE(fetch("", 1)->error(), "");
    EXPECT_NE(fetch("file://" + (dir / "absent.bundle").string(), 1)->error(), "");
}

TEST_F(BundleFetchTest, ReleasedFetchStopsItsWork) {
    makeBundle("main.bundle", "main", {{"Resources/big.bin", std::string(400000, 'b')}});
    BundleServer server(served.string());
    // At this rate the server sends at most 1000 bytes every 50 ms.
    server.throttle(20000);
    {
        // Started without the waiting helper. This is the test's only hold on the operation, and
        // the closing brace lets it go.
        auto op = bv::BundleFetch::start(server.url() + "/main.bundle", 1);
        // Waits up to about a second for the request to reach the server, so that the release
        // comes while the transfer is under way.
        for (int i = 0; i < 200 && server.requests("main.bundle") == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // the next polls cancel it; the worker ends well before the throttled body would
    for (int i = 0; i < 400 && bv::Transfers::running() > 0; ++i) {
        // Nothing else in this test drives the transfers, so without these calls the release would
        // go unnoticed.
        bv::Transfers::poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The loop gives up after 400 rounds of 5 ms, about 2 seconds, so a fetch that never stops
    // shows up here as a failure and not as a hang.
    EXPECT_EQ(bv::Transfers::running(), 0u);
}
