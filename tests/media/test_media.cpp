// Picture files and videos through the loaded media module, and what happens without it.

#include "engine/core/Log.h"
#include "engine/media/MediaLibrary.h"
#include "engine/media/VideoStream.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace bv::media {
namespace {

namespace fs = std::filesystem;

fs::path scratchFolder(const std::string& name) {
    const fs::path folder = fs::path(BRIMVALE_BINARY_DIR) / "test_scratch" / "media" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// 64 x 48 with a gradient, so a flipped or channel-swapped read shows
cv::Mat gradient(int alpha) {
    cv::Mat bgra(48, 64, CV_8UC4);
    for (int y = 0; y < bgra.rows; ++y)
        for (int x = 0; x < bgra.cols; ++x)
            bgra.at<cv::Vec4b>(y, x) = {uchar(x * 4), uchar(y * 5), uchar(200 - x), uchar(alpha)};
    return bgra;
}

TEST(Media, ThePictureReaderDecodesAsTheFileSays) {
    ASSERT_TRUE(MediaLibrary::shared().available());
    const fs::path folder = scratchFolder("pictures");
    const cv::Mat bgra = gradient(128);
    const std::string png = (folder / "page.png").string();
    ASSERT_TRUE(cv::imwrite(png, bgra));
    cv::Mat bgr, gray;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
    struct Case {
        ImageMode mode;
        cv::Mat expected;
    };
    for (const Case& c : {Case{ImageMode::Color, bgr}, Case{ImageMode::Unchanged, bgra},
                          Case{ImageMode::Gray, gray}}) {
        SCOPED_TRACE(int(c.mode));
        const cv::Mat picture = readImage(png, c.mode);
        EXPECT_EQ(picture.channels(), c.expected.channels());
        if (c.mode == ImageMode::Gray) // the decoder's own gray weights may round differently
            EXPECT_LE(cv::norm(picture, c.expected, cv::NORM_INF), 1);
        else
            EXPECT_TRUE(same(picture, c.expected));
    }
    const std::string jpeg = (folder / "photo.jpg").string();
    ASSERT_TRUE(cv::imwrite(jpeg, bgr, {cv::IMWRITE_JPEG_QUALITY, 100}));
    const cv::Mat photo = readImage(jpeg);
    ASSERT_EQ(photo.type(), CV_8UC3);
    EXPECT_LE(cv::norm(photo, bgr, cv::NORM_L1) / double(bgr.total() * 3), 2.0);

    // what is not a picture reads as nothing
    std::ofstream(folder / "fake.png") << "this is text";
    for (const fs::path& bad : {folder / "fake.png", folder / "missing.png", folder})
        EXPECT_TRUE(readImage(bad.string()).empty()) << bad;
}

// A picture in memory goes out as a file's bytes and comes back the way a file would.
TEST(Media, PicturesEncodeAndDecodeInMemory) {
    cv::Mat bgr;
    cv::cvtColor(gradient(255), bgr, cv::COLOR_BGRA2BGR);
    std::vector<uint8_t> png, rough, fine;
    ASSERT_TRUE(encodeImage(bgr, ".png", 0, png));
    EXPECT_TRUE(same(decodeImage(png), bgr));
    // the quality is honoured: a rough JPEG is smaller and further off than a fine one
    ASSERT_TRUE(encodeImage(bgr, ".jpg", 35, rough));
    ASSERT_TRUE(encodeImage(bgr, ".jpg", 95, fine));
    EXPECT_LT(rough.size(), fine.size());
    const cv::Mat roughPicture = decodeImage(rough), finePicture = decodeImage(fine);
    ASSERT_EQ(roughPicture.size(), bgr.size());
    EXPECT_GT(cv::norm(roughPicture, bgr, cv::NORM_L1), cv::norm(finePicture, bgr, cv::NORM_L1));
    // nothing to encode, no such format, bytes that are no picture
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(encodeImage(cv::Mat(), ".png", 0, bytes));
    EXPECT_FALSE(encodeImage(bgr, ".nothing", 0, bytes));
    EXPECT_TRUE(decodeImage({}).empty());
    EXPECT_TRUE(decodeImage({'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}).empty());
}

TEST(Media, AVideoPlaysRewindsAndSkips) {
    const fs::path file = scratchFolder("video") / "clip.avi";
    {
        cv::VideoWriter writer(file.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10,
                               {64, 48});
        if (!writer.isOpened())
            GTEST_SKIP() << "no video encoder on this machine";
        for (int i = 0; i < 3; ++i)
            writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar(40 + 80 * i, 90, 10)));
    }
    for (VideoBackend backend : {VideoBackend::FfmpegFirst, VideoBackend::Any}) {
        SCOPED_TRACE(int(backend));
        VideoStream stream;
        ASSERT_TRUE(stream.open(file.string(), backend));
        EXPECT_TRUE(stream.isOpened());
        EXPECT_NEAR(stream.fps(), 10, 0.01);
        std::vector<double> blues;
        cv::Mat frame;
        while (stream.read(frame))
            blues.push_back(cv::mean(frame)[0]);
        ASSERT_EQ(blues.size(), 3u);
        EXPECT_GT(blues[1], blues[0] + 40);
        EXPECT_GT(blues[2], blues[1] + 40);
        EXPECT_TRUE(stream.error().empty()) << "the end of a video is no exception";

        ASSERT_TRUE(stream.rewind());
        ASSERT_TRUE(stream.grab()); // the first frame, not decoded
        ASSERT_TRUE(stream.read(frame));
        EXPECT_NEAR(cv::mean(frame)[0], blues[1], 6);

        stream.release();
        EXPECT_FALSE(stream.isOpened());
        EXPECT_FALSE(stream.read(frame));
        EXPECT_EQ(stream.fps(), 0);
        EXPECT_FALSE(stream.set(VideoSetting::AutoFocus, 1)); // closed: nothing to ask
    }
    VideoStream missing;
    EXPECT_FALSE(missing.open((file.parent_path() / "missing.avi").string()));
    EXPECT_FALSE(missing.isOpened());
}

// Without the module: one line that says why, then nothing reads, nothing throws.
TEST(Media, AModuleThatDoesNotLoadIsOneLineAndSoftFailures) {
    const fs::path folder = scratchFolder("broken");
    const std::string missing = (folder / "brimvale_media.so").string();
    const std::string notElf = (folder / "text.so").string();
    std::ofstream(notElf) << "not a shared object";
    const std::string png = (folder / "page.png").string();
    ASSERT_TRUE(cv::imwrite(png, gradient(255)));
    struct Case {
        std::vector<std::string> candidates;
        std::string reason; // a part of the line
    };
    const std::vector<Case> cases = {
        {{missing}, missing + ": cannot open shared object file"},
        // a file that is there and fails says more than one that is not there
        {{missing, notElf}, notElf},
        // a library, but not ours
        {{"libm.so.6"}, "undefined symbol: brimvale_media_module"},
        {{}, "no place to look"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        LogCapture log;
        MediaLibrary library(c.candidates);
        // the first use may come from several threads at once; it is still one attempt
        std::vector<std::thread> users;
        for (int i = 0; i < 4; ++i)
            users.emplace_back([&] { EXPECT_EQ(library.module(), nullptr); });
        for (std::thread& t : users)
            t.join();
        EXPECT_TRUE(library.readImage(png).empty());
        VideoStream stream(library);
        cv::Mat frame;
        EXPECT_FALSE(stream.open(0));
        EXPECT_FALSE(stream.open(png));
        EXPECT_FALSE(stream.isOpened());
        EXPECT_FALSE(stream.read(frame));
        EXPECT_FALSE(stream.grab());
        EXPECT_FALSE(stream.rewind());
        EXPECT_FALSE(stream.set(VideoSetting::AutoExposure, 3));
        EXPECT_EQ(stream.fps(), 0);
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(library.encodeImage(gradient(255), ".png", 0, bytes));
        EXPECT_TRUE(library.decodeImage({1, 2, 3}).empty());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("Pictures and videos cannot be read"), std::string::npos)
            << log.lines()[0];
        EXPECT_NE(log.lines()[0].find(c.reason), std::string::npos) << log.lines()[0];
    }
}

} // namespace
} // namespace bv::media
