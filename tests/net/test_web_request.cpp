/*
 * Reads whole resources by location string: a plain path, a file URL, an HTTP URL or an entry
 * inside a zip archive. A small fixture helper starts each read and blocks until it has finished,
 * so the assertions look at a completed operation. The second test checks how the configured asset
 * and data paths decide where streaming assets are looked up, and starts no read at all.
 */
#include <gtest/gtest.h>

#include "engine/net/Transfers.h"
#include "engine/net/WebRequest.h"
#include "tests/net/BundleServer.h"
#include "tests/net/NetFixture.h"

using namespace bvtest;

namespace {

class WebRequestTest : public NetFixture {
protected:
    std::shared_ptr<bv::WebRequest> read(const std::string& location) {
        auto op = bv::WebRequest::get(location);
        bv::Transfers::waitFor(op);
        return op;
    }
};

} // namespace

TEST_F(WebRequestTest, ReadsEveryKindOfLocation) {
    // One file backs all four locations: its path, its file URL, the server that shares its
    // folder, and the zip entry made from it below.
    writeText(served / "data.dat", "dataset bytes");
    std::vector<bv::BundleArchive::Source> inside{
        {"assets/Vuforia/data.dat", (served / "data.dat").string()}};
    std::string why;
    ASSERT_TRUE(bv::BundleArchive::writeZip((dir / "main.obb").string(), inside, {}, why)) << why;
    BundleServer server(served.string());
    for (const std::string& location :
         {(served / "data.dat").string(), "file://" + (served / "data.dat").string(),
          server.url() + "/data.dat",
          "jar:file://" + (dir / "main.obb").string() + "!/assets/Vuforia/data.dat"}) {
        auto op = read(location);
        EXPECT_EQ(op->error(), "") << location;
        EXPECT_EQ(op->bytes(), "dataset bytes") << location;
        EXPECT_EQ(op->url(), location);
    }
    for (const std::string& location :
         {(served / "absent.dat").string(), server.url() + "/absent.dat",
          "jar:file://" + (dir / "main.obb").string() + "!/assets/Vuforia/absent.dat",
          "jar:file://" + (dir / "absent.obb").string() + "!/assets/x"}) {
        // A failed read must leave the body empty, so that an error page from the server cannot
        // pass for data.
        auto op = read(location);
        EXPECT_NE(op->error(), "") << location;
        EXPECT_EQ(op->bytes(), "");
    }
}

TEST_F(WebRequestTest, StreamingAssetsAreReadInsideTheExpansionFile) {
    bv::Paths::setAssetDir((dir / "assets").string());
    bv::Paths::setDataPath({});
    EXPECT_FALSE(bv::WebRequest::runsFromExpansionFile());
    EXPECT_EQ(bv::WebRequest::streamingAssetsLocation(), (dir / "assets/StreamingAssets").string());
    bv::Paths::setDataPath("/sdcard/Android/obb/main.3.org.brimvale.obb");
    EXPECT_TRUE(bv::WebRequest::runsFromExpansionFile());
    EXPECT_EQ(bv::WebRequest::streamingAssetsLocation(),
              "jar:file:///sdcard/Android/obb/main.3.org.brimvale.obb!/assets");
    // The data path is process-wide, so it is emptied again for the tests that follow.
    bv::Paths::setDataPath({});
}
