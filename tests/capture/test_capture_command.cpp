// `brimvale capture --data-dir DIR IMAGE`: a photo in, the saved coloring and its line out.

#include "tests/capture/CaptureFixture.h"

#include <fstream>

#include "app/capture/CaptureCommand.h"

namespace bvtest {
namespace {

class CaptureCommand : public ::testing::Test {
protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bv_capture_cmd_" + std::to_string(::getpid()));
    bv::LogCapture quiet;

    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
        brimvale::resetAppState();
    }
    void TearDown() override {
        bv::Prefs::close();
        std::filesystem::remove_all(dir);
    }
    std::string picture(const std::string& name, bool withPage) {
        cv::Mat desk = bv::artest::makeDesk({640, 480}, 12);
        cv::cvtColor(desk, desk, cv::COLOR_BGR2RGB);
        cv::Mat rgb =
            withPage
                ? photograph(bv::artest::colorIn(pagesRgb()[16], 4, 40), desk, CameraView{}, 2).rgb
                : desk;
        cv::Mat bgr;
        cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
        std::string path = (dir / name).string();
        cv::imwrite(path, bgr);
        return path;
    }
    int run(const std::string& image, std::string& out, std::string& err) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int code = brimvale::runCaptureCommand({"--data-dir", (dir / "data").string(), image});
        out = ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
        return code;
    }
};

TEST_F(CaptureCommand, SavesThePagesColoringAndSaysWhere) {
    std::string out, err;
    int code = run(picture("photo.png", true), out, err);
    if (code == 3 && err.find("cannot run here") != std::string::npos)
        GTEST_SKIP() << "no headless OpenGL here";
    ASSERT_EQ(code, 0) << err;
    std::string file = (dir / "data" / "dino_16.png").string();
    EXPECT_EQ(out, "{\"dino\": 16, \"file\": \"" + file + "\"}\n");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(bv::Prefs::getString("OnDinos"), "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|1|0|0|0");
}

// The command opens the AR scene directly, without the start-up restore: what the store already
// owns must survive the capture.
TEST_F(CaptureCommand, KeepsTheDinosaursTheStoreAlreadyOwns) {
    std::filesystem::create_directories(dir / "data");
    bv::Prefs::open((dir / "data" / "prefs.sqlite").string());
    bv::Prefs::setString("OnDinos", "1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|1");
    bv::Prefs::setString("DinoHunger", "100|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|100");
    bv::Prefs::close();
    std::string out, err;
    int code = run(picture("photo.png", true), out, err);
    if (code == 3 && err.find("cannot run here") != std::string::npos)
        GTEST_SKIP() << "no headless OpenGL here";
    ASSERT_EQ(code, 0) << err;
    EXPECT_EQ(bv::Prefs::getString("OnDinos"), "1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|1|0|0|1");
    EXPECT_EQ(bv::Prefs::getString("DinoHunger"), "100|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|100|0|0|100");
}

// A store that cannot take the ownership (its journal cannot be opened, as on a full disk):
// the coloring may be saved, but the command must not report success.
TEST_F(CaptureCommand, OwnershipNotStoredExitsNonZero) {
    std::filesystem::create_directories(dir / "data" / "prefs.sqlite-wal");
    std::string out, err;
    int code = run(picture("photo.png", true), out, err);
    if (code == 3 && err.find("cannot run here") != std::string::npos)
        GTEST_SKIP() << "no headless OpenGL here";
    EXPECT_EQ(code, 3) << err;
    EXPECT_NE(err.find("was not stored"), std::string::npos) << err;
    EXPECT_TRUE(out.empty());
}

TEST_F(CaptureCommand, PictureWithoutAPageExitsOne) {
    std::string out, err;
    int code = run(picture("desk.png", false), out, err);
    if (code == 3 && err.find("cannot run here") != std::string::npos)
        GTEST_SKIP() << "no headless OpenGL here";
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("no coloring page found in"), std::string::npos) << err;
    EXPECT_TRUE(out.empty());
}

TEST_F(CaptureCommand, UnreadablePictureOrBadArgumentsExitTwo) {
    { std::ofstream(dir / "broken.png") << "not a picture"; }
    std::string out, err;
    EXPECT_EQ(run((dir / "broken.png").string(), out, err), 2);
    EXPECT_NE(err.find("cannot read the picture"), std::string::npos) << err;
    EXPECT_EQ(run((dir / "missing.jpg").string(), out, err), 2);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(brimvale::runCaptureCommand({}), 2);
    EXPECT_EQ(brimvale::runCaptureCommand({"a.png", "b.png"}), 2);
    EXPECT_EQ(brimvale::runCaptureCommand({"--data-dir"}), 2);
    ::testing::internal::GetCapturedStderr();
}

} // namespace
} // namespace bvtest

namespace bvtest {
namespace {

// A photo in which the page fills the picture: the buttons drawn over it must not end up in
// the dinosaur's skin.
TEST_F(CaptureCommand, ButtonsOverThePageStayOutOfTheColoring) {
    cv::Mat page = cv::imread(std::string(BRIMVALE_ASSET_DIR) + "/Pages/12_Pteranodon.png");
    ASSERT_FALSE(page.empty());
    std::string path = (dir / "full.png").string();
    cv::imwrite(path, page);
    std::string out, err;
    int code = run(path, out, err);
    if (code == 3 && err.find("cannot run here") != std::string::npos)
        GTEST_SKIP() << "no headless OpenGL here";
    ASSERT_EQ(code, 0) << err;
    cv::Mat saved = cv::imread((dir / "data" / "dino_12.png").string());
    ASSERT_EQ(saved.size(), page.size());
    // the corners, where the Back and World buttons sit over the picture, read as the page
    for (cv::Rect corner : {cv::Rect(0, 0, 200, 150), cv::Rect(1800, 0, 200, 150)}) {
        cv::Mat diff;
        cv::absdiff(saved(corner), page(corner), diff);
        EXPECT_LT(cv::mean(diff)[0] + cv::mean(diff)[1] + cv::mean(diff)[2], 60.0) << corner;
    }
}

} // namespace
} // namespace bvtest
