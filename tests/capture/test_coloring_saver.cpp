// Saving a coloring off the main thread: in the order given, and whole or not at all, even when
// the process is killed in the middle of writing it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/capture/Brimvale.h"
#include "app/capture/ColoringSaver.h"
#include "app/capture/TrueColors.h"
#include "engine/core/Log.h"
#include "engine/image/Image.h"
#include "engine/image/ImageCodec.h"

namespace bvtest {
namespace {

using brimvale::ColoringSaver;

// A 2000 x 1351 RGBA picture of noise, so it compresses badly and takes a while to write.
bv::Image noisePicture(uint32_t seed) {
    bv::Image img(2000, 1351, 4);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        img.pixels[i] = i % 4 == 3 ? 255 : uint8_t(x);
    }
    return img;
}

class Saver : public ::testing::Test {
protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bv_saver_" + std::to_string(::getpid()));
    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(Saver, SavesInTheOrderGivenAndTellsHowItWent) {
    const std::string path = (dir / "dino_7.png").string();
    auto first = ColoringSaver::save(path, noisePicture(1), "Coloring of dinosaur 7");
    auto second = ColoringSaver::save(path, noisePicture(2), "Coloring of dinosaur 7");
    ColoringSaver::waitUntilWritten();
    EXPECT_TRUE(ColoringSaver::written());
    ASSERT_TRUE(first->done() && second->done());
    EXPECT_TRUE(first->saved && second->saved);
    EXPECT_GT(second->encodeMs, 0);
    bv::Image read;
    ASSERT_TRUE(bv::loadImageFile(path, read));
    EXPECT_EQ(read.pixels, noisePicture(2).pixels) << "the second capture is the one kept";
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    // a folder that cannot be made (a file stands in its way): said, logged, nothing left
    bv::LogCapture log;
    { std::ofstream(dir / "in-the-way") << "x"; }
    auto refused = ColoringSaver::save((dir / "in-the-way" / "dino_3.png").string(),
                                       noisePicture(3), "Coloring of dinosaur 3");
    ColoringSaver::waitUntilWritten();
    EXPECT_FALSE(refused->saved);
    EXPECT_FALSE(refused->why.empty());
    EXPECT_TRUE(log.containsSubstring("Coloring of dinosaur 3 not saved to"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "in-the-way"));
}

TEST_F(Saver, AKillWhileWritingLeavesTheOldColoringOrTheNewOneNeverAPart) {
    const std::string path = (dir / "dino_4.png").string();
    const bv::Image older = noisePicture(10), newer = noisePicture(11);
    ASSERT_TRUE(bv::savePngFile(path, older));
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 8; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // the write as the saver's thread does it (a forked child has no other threads)
            std::vector<uint8_t> png;
            std::string why;
            bv::encodePng(newer, png);
            ::_exit(ColoringSaver::writeWhole(path, png, why) ? 0 : 1);
        }
        // anywhere from before the encoding to after the rename; the last one is let finish
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 12));
        if (round < 7)
            ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        bv::Image read;
        ASSERT_TRUE(bv::loadImageFile(path, read)) << "round " << round;
        if (read.pixels == newer.pixels)
            ++sawNew;
        else if (read.pixels == older.pixels)
            ++sawOld;
        else
            ADD_FAILURE() << "round " << round << ": a coloring that is neither";
        ASSERT_TRUE(bv::savePngFile(path, older));
    }
    EXPECT_GT(sawOld, 0) << "some kills came before the rename";
    EXPECT_GT(sawNew, 0) << "the one let finish, at least";
}

// A capture's screen, made here from nothing but drawing calls and a fixed noise: a page of
// circles and bars, painted in, under a warm lamp, held at an angle on a grey desk, bottom row
// first as the screen is read. `lineArt` is the page's own drawing.
struct FixedScreen {
    cv::Mat rgb, lineArt;
    std::array<float, 8> corners{330, 120, 980, 160, 250, 640, 1050, 600};
};

FixedScreen fixedScreen() {
    FixedScreen s;
    cv::Mat page(1351, 2000, CV_8UC3, cv::Scalar(250, 250, 247));
    s.lineArt = cv::Mat(1351, 2000, CV_8UC1, cv::Scalar(255));
    const cv::Scalar paints[] = {{230, 60, 40}, {60, 170, 70}, {50, 90, 220}, {250, 210, 40}};
    for (int i = 0; i < 12; ++i) {
        const cv::Point c(180 + (i % 4) * 520, 220 + (i / 4) * 450);
        const int r = 120 + 17 * i % 60;
        if (i % 3 != 2)
            cv::circle(page, c, r, paints[i % 4], cv::FILLED);
        cv::circle(page, c, r, cv::Scalar::all(20), 7);
        cv::circle(s.lineArt, c, r, cv::Scalar(0), 7);
        cv::line(page, c + cv::Point(r, 0), c + cv::Point(r + 200, 90), cv::Scalar::all(20), 5);
        cv::line(s.lineArt, c + cv::Point(r, 0), c + cv::Point(r + 200, 90), cv::Scalar(0), 5);
    }
    page.forEach<cv::Vec3b>([](cv::Vec3b& p, const int*) {
        p = {p[0], uint8_t(p[1] * 0.8), uint8_t(p[2] * 0.55)}; // the lamp
    });
    s.rgb = cv::Mat(720, 1280, CV_8UC3, cv::Scalar(96, 90, 84));
    const std::vector<cv::Point2f> from{{0, 0}, {2000, 0}, {0, 1351}, {2000, 1351}};
    std::vector<cv::Point2f> to;
    for (int k = 0; k < 4; ++k)
        to.emplace_back(s.corners[size_t(2 * k)] + 0.5f, s.corners[size_t(2 * k + 1)] + 0.5f);
    cv::warpPerspective(page, s.rgb, cv::getPerspectiveTransform(from, to), s.rgb.size(),
                        cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    cv::flip(s.rgb, s.rgb, 0); // as the screen is read: bottom row first
    uint32_t x = 2463534242u;
    for (uint8_t* p = s.rgb.data; p < s.rgb.dataend; ++p) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        *p = uint8_t(std::clamp(int(*p) + int(x % 9) - 4, 0, 255));
    }
    return s;
}

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// The saved file of a fixed capture holds exactly the cut-out, or the cut-out in its true colors,
// as the plain calls make them and as this program has always saved them (the hashes), read back
// by the app's own loader and by OpenCV's.
TEST_F(Saver, TheFileHoldsExactlyTheCutOutInEitherColorMode) {
    const FixedScreen screen = fixedScreen();
    brimvale::Brimvale capture;
    const bv::Image cut =
        capture.rectifyScreen(screen.rgb.data, 1280, 720, screen.corners, 2000, 1351);
    bv::Image corrected = cut;
    ASSERT_TRUE(brimvale::TrueColors::correct(corrected, screen.lineArt, 2000, 1351).usable);
    EXPECT_EQ(fnv1a(cut.pixels), 0xcb494bb931128faeull) << "the cut-out itself changed";
    EXPECT_EQ(fnv1a(corrected.pixels), 0xc720310318b353c1ull) << "the true colors changed";

    const std::string rawPath = (dir / "dino_1.png").string(),
                      truePath = (dir / "dino_2.png").string();
    auto raw = ColoringSaver::save(rawPath, cut, "Coloring of dinosaur 1");
    auto fixed = ColoringSaver::save(truePath, cut, "Coloring of dinosaur 2",
                                     ColoringSaver::ColorFix{screen.lineArt, 2000, 1351});
    ColoringSaver::waitUntilWritten();
    ASSERT_TRUE(raw->saved && fixed->saved);
    EXPECT_TRUE(fixed->colorsFixed);
    ASSERT_TRUE(fixed->picture);
    EXPECT_EQ(fixed->picture->pixels, corrected.pixels) << "the dinosaur wears what is saved";
    for (const auto& [path, want] :
         {std::pair{rawPath, &cut},
          std::pair{truePath, static_cast<const bv::Image*>(&corrected)}}) {
        SCOPED_TRACE(path);
        bv::Image ours;
        ASSERT_TRUE(bv::loadImageFile(path, ours));
        EXPECT_EQ(ours.width, 2000);
        EXPECT_EQ(ours.height, 1351);
        EXPECT_EQ(ours.channels, 4);
        EXPECT_TRUE(ours.pixels == want->pixels);
        cv::Mat theirs = cv::imread(path, cv::IMREAD_UNCHANGED);
        ASSERT_EQ(theirs.type(), CV_8UC4);
        cv::cvtColor(theirs, theirs, cv::COLOR_BGRA2RGBA);
        ASSERT_TRUE(theirs.isContinuous());
        EXPECT_TRUE(std::equal(want->pixels.begin(), want->pixels.end(), theirs.data));
    }
}

} // namespace
} // namespace bvtest
