/*
 * Calls the dataset and recognize commands in-process, with the arguments a user would type after
 * the command's name, and checks exit status, printed output and log lines. The fixture draws two
 * line-art pages once. The tests build datasets from them through the dataset command and hand
 * those to recognize, so a broken build also fails the recognize tests. In the cases here status 0
 * means success, 1 that some picture holds no page, 2 a bad request or unreadable input, and 3 an
 * output that cannot be written.
 */
#include "engine/ar/ArCommands.h"
#include "engine/core/Log.h"
#include "tests/ar/ArFixture.h"

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <sys/stat.h>

namespace bv {
namespace {

namespace fs = std::filesystem;

// What a user would see of one command: its exit status, its standard output and its log lines,
// kept apart so a test can check that errors go to the log and answers to the output.
struct CommandRun {
    int status;
    std::string out;
    std::vector<std::string> log;
};

// Runs a command with its log and standard output captured. googletest allows one stdout capture
// at a time, so the output must be collected before the next run begins. The log lines are copied
// out while `log` is still alive.
template <typename F> CommandRun run(F command, const std::vector<std::string>& args) {
    LogCapture log;
    ::testing::internal::CaptureStdout();
    CommandRun r;
    r.status = command(args);
    r.out = ::testing::internal::GetCapturedStdout();
    r.log = log.lines();
    return r;
}

// The folder is shared by the whole suite and is not emptied between tests, so each test gives its
// datasets and pictures names of their own.
class Commands : public ::testing::Test {
protected:
    // Runs once, before the first test. Seeds 60 and 61 give two different pages, each 800 x 540
    // pixels, as page0.png and page1.png.
    static void SetUpTestSuite() {
        folder_ = artest::scratchFolder("commands");
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(cv::imwrite((folder_ / ("page" + std::to_string(i) + ".png")).string(),
                                    artest::makeLinePage(60 + i, 800)));
    }
    static std::string file(const std::string& name) { return (folder_ / name).string(); }
    // Static because SetUpTestSuite is static and runs before any fixture object exists.
    static fs::path folder_;
};
fs::path Commands::folder_;

TEST_F(Commands, DatasetBuildWritesBothFiles) {
    const CommandRun r = run(runDatasetCommand, {"build", "--out", file("book.xml"), "--target",
                                                 "0=" + file("page0.png") + "@2000x1351",
                                                 "--target", "1=" + file("page1.png")});
    ASSERT_EQ(r.status, 0) << (r.log.empty() ? "" : r.log[0]);
    EXPECT_NE(r.out.find("2 targets"), std::string::npos);
    PageDataset loaded;
    ASSERT_TRUE(loaded.load(file("book.xml")));
    ASSERT_EQ(loaded.size(), 2u);
    // Page 0 is 800 pixels wide too, but its target was given with @2000x1351, and that size wins.
    EXPECT_EQ(loaded.targets()[0].width, 2000.0f);
    EXPECT_EQ(loaded.targets()[1].width, 800.0f); // the image's pixel size
    EXPECT_EQ(loaded.targets()[1].imageSize, cv::Size(800, 540));
}

TEST_F(Commands, DatasetBuildTurnsDownBadRequests) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    // `said` must appear in the first log line. The second case starts with "dataset", which does
    // not belong in the arguments: they begin at "build".
    const std::vector<Case> cases = {
        {{}, 2, "usage"},
        {{"dataset", "build", "--target", "0=" + file("page0.png")}, 2, "usage"},
        {{"build", "--out", file("x"), "--target", "nameonly"}, 2, "NAME=IMAGE"},
        {{"build", "--out", file("x"), "--target", "0=" + file("page0.png"), "--target",
          "0=" + file("page1.png")},
         2,
         "given twice"},
        {{"build", "--out", file("x"), "--target", "0=" + file("nothing.png")}, 2, "nothing.png"},
        {{"build", "--out", file("no/such/folder/x"), "--target", "0=" + file("page0.png")},
         3,
         "cannot be written"},
    };
    for (const Case& c : cases) {
        const CommandRun r = run(runDatasetCommand, c.args);
        EXPECT_EQ(r.status, c.status) << c.said;
        // Stops here when nothing was logged, since the next line reads the first entry.
        ASSERT_FALSE(r.log.empty()) << c.said;
        EXPECT_NE(r.log[0].find(c.said), std::string::npos) << r.log[0];
    }
    // The refused builds with `--out x` must leave no dataset behind.
    EXPECT_FALSE(fs::exists(file("x.xml")));
}

TEST_F(Commands, RecognizePrintsOneJsonLinePerImage) {
    ASSERT_EQ(
        run(runDatasetCommand, {"build", "--out", file("two"), "--target", "0=" + file("page0.png"),
                                "--target", "1=" + file("page1.png")})
            .status,
        0);
    // a photo-sized picture of page 1, and a picture of nothing
    artest::ViewParams view;
    // Seen straight on, the page would be 0.7 * 1280 = 896 pixels wide. The tilt then makes its
    // outline a true perspective shape rather than a rectangle.
    view.pageWidth = 0.7;
    view.tiltDeg = 20;
    const cv::Mat page = cv::imread(file("page1.png"));
    // This desk also carries a line-art page that is in no dataset, so the command must pick the
    // right page out of two.
    const artest::SyntheticFrame frame =
        artest::renderView(page, artest::makeDesk({1280, 960}, 3), view, 1, {1280, 960});
    // The quotes in the file name are there to check that the JSON output escapes them.
    ASSERT_TRUE(cv::imwrite(file("photo \"1\".jpg"), frame.bgr, {cv::IMWRITE_JPEG_QUALITY, 95}));
    ASSERT_TRUE(cv::imwrite(file("desk.png"), artest::makeDesk({640, 480}, 4, false)));

    const CommandRun r = run(runRecognizeCommand, {"--dataset", file("two.xml"),
                                                   file("photo \"1\".jpg"), file("desk.png")});
    // One picture without a page is enough for status 1, even though the other one was recognized.
    // The photo alone gives 0, as the next check shows.
    ASSERT_EQ(r.status, 1) << "one picture holds no page";
    EXPECT_EQ(
        run(runRecognizeCommand, {"--dataset", file("two.xml"), file("photo \"1\".jpg")}).status,
        0);
    // The lines come in the order of the arguments: photo first, then desk.
    std::istringstream lines(r.out);
    std::string photo, desk;
    std::getline(lines, photo);
    std::getline(lines, desk);
    EXPECT_EQ(desk,
              "{\"image\": \"" + file("desk.png") + "\", \"target\": null, \"corners\": null}");
    // rfind with position 0 only matches at the start of the line, so this checks the prefix up to
    // the corners, whose digits are not fixed.
    EXPECT_EQ(photo.rfind("{\"image\": \"" + file("photo \\\"1\\\".jpg") +
                              "\", \"target\": \"1\", \"corners\": [[",
                          0),
              0u)
        << photo;
    PageCorners printed;
    const size_t at = photo.find("[[");
    // All eight numbers must parse, or the comparison below would use unset corners.
    ASSERT_EQ(std::sscanf(photo.c_str() + at, "[[%f, %f], [%f, %f], [%f, %f], [%f, %f]]",
                          &printed[0].x, &printed[0].y, &printed[1].x, &printed[1].y, &printed[2].x,
                          &printed[2].y, &printed[3].x, &printed[3].y),
              8);
    // The truth is the page's own corners sent through the homography that rendered it. The
    // largest corner distance may be 4 pixels in the 1280 x 960 frame.
    EXPECT_LE(artest::cornerError(printed, PageRecognizer::corners(frame.homography, page.size())),
              4.0);
}

TEST_F(Commands, RecognizeSaysWhatItCannotRead) {
    ASSERT_TRUE(cv::imwrite(file("blank.png"), cv::Mat(100, 100, CV_8UC3, cv::Scalar::all(255))));
    const CommandRun missingSet =
        run(runRecognizeCommand, {"--dataset", file("none.xml"), file("blank.png")});
    EXPECT_EQ(missingSet.status, 2);
    ASSERT_EQ(missingSet.log.size(), 1u);
    EXPECT_NE(missingSet.log[0].find("none.xml"), std::string::npos);
    EXPECT_TRUE(missingSet.out.empty());

    ASSERT_EQ(run(runDatasetCommand,
                  {"build", "--out", file("one"), "--target", "0=" + file("page0.png")})
                  .status,
              0);
    const CommandRun missingImage = run(
        runRecognizeCommand, {"--dataset", file("one.xml"), file("gone.png"), file("blank.png")});
    // The unreadable file's 2 outranks the 1 that the blank picture alone would give.
    EXPECT_EQ(missingImage.status, 2);
    ASSERT_EQ(missingImage.log.size(), 1u);
    EXPECT_NE(missingImage.log[0].find("gone.png"), std::string::npos);
    // the readable image is still answered
    EXPECT_NE(missingImage.out.find("blank.png\", \"target\": null"), std::string::npos)
        << missingImage.out;

    // Pictures are required as well as a dataset: leaving out either one is a bad request.
    EXPECT_EQ(run(runRecognizeCommand, {"--dataset", file("one.xml")}).status, 2);
    EXPECT_EQ(run(runRecognizeCommand, {file("blank.png")}).status, 2);
}

// Pictures and datasets that once aborted the command (slivers in OpenCV's resize, a folder as
// the dataset), blocked it (a FIFO) or took gigabytes (a small file announcing a huge picture).
TEST_F(Commands, RecognizeSurvivesHostileFiles) {
    ASSERT_EQ(run(runDatasetCommand,
                  {"build", "--out", file("set"), "--target", "0=" + file("page0.png")})
                  .status,
              0);
    // Sizes are width x height. These files are valid pictures, so they count as read with nothing
    // found (status 1), not as errors.
    for (cv::Size size : {cv::Size(1, 1921), cv::Size(2000, 1), cv::Size(7999, 8)}) {
        const std::string name = "sliver" + std::to_string(size.width) + ".png";
        ASSERT_TRUE(cv::imwrite(file(name), cv::Mat(size, CV_8UC3, cv::Scalar::all(200))));
        const CommandRun r = run(runRecognizeCommand, {"--dataset", file("set.xml"), file(name)});
        EXPECT_EQ(r.status, 1) << name << ": nothing found";
        EXPECT_NE(r.out.find("\"target\": null"), std::string::npos) << r.out;
    }
    // 16384 pixels wide and 8 high: unlike the slivers above, this one must be refused as
    // unreadable.
    ASSERT_TRUE(cv::imwrite(file("huge.png"), cv::Mat(8, 16384, CV_8UC3, cv::Scalar::all(200))));
    // mkfifo fails when the path already exists.
    fs::remove(file("fifo.png"));
    // Opening a FIFO for reading normally waits for a writer, and there is none here. A command
    // that simply opened it would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(file("fifo.png").c_str(), 0600), 0);
    {
        // a PNG header announcing 16000 x 16000 pixels
        std::string png = "\x89PNG\r\n\x1a\n" + std::string("\0\0\0\x0dIHDR", 8) +
                          std::string("\0\0\x3e\x80\0\0\x3e\x80\x08\x02\0\0\0\0\0\0\0", 17);
        // The header's 0x3e80 is 16000. At three bytes a pixel the picture would need 768 MB,
        // while the file holds just 33 bytes. The length is passed explicitly because the data
        // contains zero bytes.
        std::FILE* f = std::fopen(file("bomb.png").c_str(), "wb");
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }
    for (const char* name : {"huge.png", "fifo.png", "bomb.png"}) {
        const CommandRun r = run(runRecognizeCommand, {"--dataset", file("set.xml"), file(name)});
        EXPECT_EQ(r.status, 2) << name;
        // Exactly one line per file, so a decoder's own warnings in the log would fail this as
        // well.
        ASSERT_EQ(r.log.size(), 1u) << name;
        EXPECT_NE(r.log[0].find(name), std::string::npos) << r.log[0];
    }
    // The name ends in .xml like a real dataset, but it is a folder. The picture passed with it
    // was readable above, so the status 2 comes from the dataset.
    fs::create_directories(folder_ / "folder.xml");
    const CommandRun folder =
        run(runRecognizeCommand, {"--dataset", file("folder.xml"), file("sliver1.png")});
    EXPECT_EQ(folder.status, 2);
    ASSERT_FALSE(folder.log.empty());
    EXPECT_NE(folder.log[0].find("is a folder"), std::string::npos) << folder.log[0];
}

} // namespace
} // namespace bv
