/*
 * Feeds CameraSource a still picture, a folder, a video, pushed frames and paths it must refuse,
 * and checks which picture each read gives back. The tests that need files write them into a
 * scratch folder that is emptied first, then open them by path and read on, past the end where the
 * source has to start over. Small pictures of a single color serve as frames, so the color tells
 * which one was read. Refusals are checked through the captured log as well as the return value.
 */
#include "engine/ar/CameraSource.h"
#include "engine/core/Log.h"
#include "tests/ar/ArFixture.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace bv {
namespace {

namespace fs = std::filesystem;

// A 64 x 48 BGR picture whose color encodes `value`: 40 gives blue 40, green 20, red 215. Blue and
// red differ for the values used here, so swapped channels show up too. Keep `value` within 0 to
// 255.
cv::Mat solid(int value) {
    return cv::Mat(48, 64, CV_8UC3, cv::Scalar(value, value / 2, 255 - value));
}

// Exact equality. Size and type are compared first because cv::norm throws on matrices that do not
// match, and && stops before reaching it.
bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

TEST(CameraSource, AStillPictureIsASteadyCamera) {
    const fs::path folder = artest::scratchFolder("still");
    const fs::path file = folder / "page.png";
    ASSERT_TRUE(cv::imwrite(file.string(), solid(40)));
    CameraSource source;
    ASSERT_TRUE(source.open(file.string()));
    EXPECT_EQ(source.kind(), CameraSource::Kind::Still);
    cv::Mat first, second;
    ASSERT_TRUE(source.read(first));
    ASSERT_TRUE(source.read(second));
    EXPECT_TRUE(same(first, solid(40)));
    EXPECT_TRUE(same(first, second));
    first.setTo(0); // what a reader does with its copy is its own business
    ASSERT_TRUE(source.read(second));
    EXPECT_TRUE(same(second, solid(40)));
    // Reads are counted, not distinct pictures: the one file was read three times.
    EXPECT_EQ(source.picturesRead(), 3);
}

// A JPEG whose EXIF says the camera was held turned (orientation 6: the picture is to be turned
// a quarter clockwise), as phones write them.
std::vector<uint8_t> turnedJpeg(const cv::Mat& bgr) {
    std::vector<uint8_t> jpeg;
    EXPECT_TRUE(cv::imencode(".jpg", bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, 100}));
    const std::vector<uint8_t> exif = {
        'E',  'x',  'i',  'f', 0, 0,                   // APP1 payload
        'I',  'I',  0x2a, 0,   8, 0, 0, 0,             // little-endian TIFF, IFD at 8
        1,    0,                                       // one entry
        0x12, 0x01, 3,    0,   1, 0, 0, 0, 6, 0, 0, 0, // orientation, SHORT, 1, value 6
        0,    0,    0,    0};                          // no next IFD
    // A JPEG segment's length counts its own two bytes but not the marker. The 32 bytes of payload
    // give 34, written high byte first as 0x00 0x22, although the TIFF data inside is
    // little-endian.
    const size_t length = exif.size() + 2;
    std::vector<uint8_t> app1 = {0xff, 0xe1, uint8_t(length >> 8), uint8_t(length & 0xff)};
    app1.insert(app1.end(), exif.begin(), exif.end());
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end()); // right after the start marker
    return jpeg;
}

// Blue grows to the right (up to 63 * 4 = 252) and green downwards (up to 47 * 5 = 235), so a
// wrong turn or a mirrored picture puts the colors in the wrong place.
TEST(CameraSource, APhotoIsReadTheWayUpItWasTaken) {
    cv::Mat picture(48, 64, CV_8UC3);
    for (int y = 0; y < picture.rows; ++y)
        for (int x = 0; x < picture.cols; ++x)
            picture.at<cv::Vec3b>(y, x) = {uchar(x * 4), uchar(y * 5), 128};
    const fs::path folder = artest::scratchFolder("turned");
    const std::vector<uint8_t> bytes = turnedJpeg(picture);
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // source opens it.
    std::ofstream(folder / "photo.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    cv::Mat upright;
    cv::rotate(picture, upright, cv::ROTATE_90_CLOCKWISE);
    for (const fs::path& name : {folder / "photo.jpg", folder}) { // a still, and in a folder
        SCOPED_TRACE(name.string());
        CameraSource source;
        ASSERT_TRUE(source.open(name.string()));
        cv::Mat read;
        ASSERT_TRUE(source.read(read));
        // The quarter turn swaps the sides, 64 x 48 to 48 x 64. The sizes have to agree before
        // cv::norm can compare the pictures.
        ASSERT_EQ(read.size(), upright.size());
        // The mean difference per channel value. JPEG is lossy, so up to 3 levels are allowed
        // where `same` would fail.
        EXPECT_LE(cv::norm(read, upright, cv::NORM_L1) / double(read.total() * 3), 3.0);
    }
}

// The files are written as b, a, c, so creation order cannot pass for name order. The text file
// must be skipped, and the fourth read must wrap round to a.png.
TEST(CameraSource, AFolderPlaysItsPicturesInNameOrderAndStartsOver) {
    const fs::path folder = artest::scratchFolder("folder");
    ASSERT_TRUE(cv::imwrite((folder / "b.png").string(), solid(20)));
    ASSERT_TRUE(cv::imwrite((folder / "a.png").string(), solid(10)));
    ASSERT_TRUE(cv::imwrite((folder / "c.bmp").string(), solid(30)));
    std::ofstream(folder / "notes.txt") << "not a picture";
    CameraSource source;
    ASSERT_TRUE(source.open(folder.string()));
    EXPECT_EQ(source.kind(), CameraSource::Kind::Folder);
    for (int expected : {10, 20, 30, 10}) {
        cv::Mat picture;
        ASSERT_TRUE(source.read(picture));
        EXPECT_TRUE(same(picture, solid(expected))) << expected;
    }
}

TEST(CameraSource, PushedFramesAreWhatItShows) {
    CameraSource source;
    source.openPushed();
    cv::Mat picture;
    EXPECT_FALSE(source.read(picture)); // nothing pushed yet
    cv::Mat bgra;
    cv::cvtColor(solid(90), bgra, cv::COLOR_BGR2BGRA);
    // A four-channel picture is accepted, and the read below gives it back as three-channel BGR.
    source.push(bgra);
    ASSERT_TRUE(source.read(picture));
    EXPECT_TRUE(same(picture, solid(90)));
    ASSERT_TRUE(source.read(picture)); // until the next push, the same picture
    EXPECT_TRUE(same(picture, solid(90)));
    {
        LogCapture log;
        source.push(cv::Mat(4, 4, CV_32FC3)); // not a camera picture: ignored, said so
        EXPECT_EQ(log.lines().size(), 1u);
    }
    ASSERT_TRUE(source.read(picture));
    EXPECT_TRUE(same(picture, solid(90)));
    CameraSource other;
    other.push(solid(5)); // pushing opens a pushed source
    EXPECT_EQ(other.kind(), CameraSource::Kind::Pushed);
}

TEST(CameraSource, WhatCannotBeOpenedIsSaidInOneLine) {
    const fs::path folder = artest::scratchFolder("broken");
    std::ofstream(folder / "fake.png") << "this is text";
    fs::create_directories(folder / "empty");
    struct Case {
        std::string sourceName, what;
    };
    const std::vector<Case> cases = {
        {(folder / "missing.png").string(), "no such file"},
        {(folder / "fake.png").string(), "not a readable picture"},
        {(folder / "empty").string(), "holds no pictures"},
        {(folder / "fake.png").string() + ".mp4", "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceName);
        LogCapture log;
        CameraSource source;
        EXPECT_FALSE(source.open(c.sourceName));
        EXPECT_FALSE(source.isOpen());
        cv::Mat picture;
        EXPECT_FALSE(source.read(picture));
        // Counted after the failed read, so reading from a source that never opened must not log a
        // second line.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(c.sourceName), std::string::npos);
        EXPECT_NE(log.lines()[0].find(c.what), std::string::npos) << log.lines()[0];
    }
}

TEST(CameraSource, AVideoPlaysAndStartsOverAtItsEnd) {
    const fs::path file = artest::scratchFolder("video") / "clip.avi";
    {
        cv::VideoWriter writer(file.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10,
                               {64, 48});
        if (!writer.isOpened())
            GTEST_SKIP() << "no video encoder on this machine";
        // Blue is 40, 120 and 200 in the three frames, far enough apart to survive the
        // compression. The writer's destructor at the end of this block finishes the file before
        // the source opens it.
        for (int i = 0; i < 3; ++i)
            writer.write(solid(40 + 80 * i));
    }
    CameraSource source;
    ASSERT_TRUE(source.open(file.string()));
    EXPECT_EQ(source.kind(), CameraSource::Kind::Video);
    std::vector<double> blues;
    for (int i = 0; i < 5; ++i) {
        cv::Mat picture;
        ASSERT_TRUE(source.read(picture)) << i;
        EXPECT_EQ(picture.size(), cv::Size(64, 48));
        blues.push_back(cv::mean(picture)[0]);
    }
    // 40, 120, 200, then 40 and 120 again (give or take the compression)
    EXPECT_NEAR(blues[3], blues[0], 6);
    EXPECT_NEAR(blues[4], blues[1], 6);
    // Without this a source stuck on one frame would pass the two checks above. The real gap is
    // about 80.
    EXPECT_GT(blues[2], blues[1] + 40);
}

} // namespace
} // namespace bv
