#include "content/art/dinos/Species.h"
#include "tests/ar/ArFixture.h"

#include <gtest/gtest.h>

namespace bv {
namespace {

using artest::book;

struct Sight {
    const char* what;
    double tilt, size, blur, roll;
    double gain, gradient;
};

std::vector<PageDetection> detect(const cv::Mat& bgr) {
    cv::Mat ink;
    FeatureExtractor::inkImage(bgr, ink);
    return book().recognizer->detect(ink, 1);
}

// The frame holds page `page` alone: it is found, with every corner within `tolerance` pixels.
void expectPlaced(const artest::SyntheticFrame& frame, int page, double tolerance) {
    const auto found = detect(frame.bgr);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].target, page);
    const cv::Size pageSize = book().pages[size_t(page)].size();
    EXPECT_LE(
        artest::cornerError(found[0].corners, PageRecognizer::corners(frame.homography, pageSize)),
        tolerance);
}

// Colored-in pages on cluttered desks under a range of sights: each is recognised as itself,
// never as another page, with every corner within a few pixels of the truth.
TEST(Recognition, FindsTheRightPageAndItsCorners) {
    const std::vector<Sight> sights = {
        {"straight on", 0, 0.7, 0.0, 0, 1.0, 0.0},
        {"small and turned", 0, 0.5, 0.0, 35, 1.0, 0.0},
        {"upside down", 10, 0.7, 0.5, 180, 1.0, 0.0},
        {"tilted", 35, 0.8, 0.5, -15, 1.0, 0.0},
        {"soft focus", 0, 0.8, 1.2, 5, 1.0, 0.0},
        {"dim, uneven light", 15, 0.7, 0.5, 10, 0.55, 0.5},
        {"close up", 20, 0.95, 0.5, 0, 1.1, -0.3},
    };
    cv::RNG rng(11);
    int page = 0;
    for (const Sight& s : sights) {
        for (int k = 0; k < 3; ++k, page = (page + 7) % bv::art::SpeciesCount) {
            SCOPED_TRACE(std::string(s.what) + ", page " + std::to_string(page));
            artest::ViewParams view = artest::randomView(rng, s.tilt, s.size, s.blur);
            view.rollDeg = s.roll + rng.uniform(-5.0, 5.0);
            view.gain = s.gain;
            view.gradient = s.gradient;
            const cv::Mat& picture = book().pages[size_t(page)];
            const artest::SyntheticFrame frame = artest::renderView(
                artest::colorIn(picture, page * 3 + k), artest::makeDesk({640, 480}, page + 40 * k),
                view, uint64_t(page * 100 + k));
            const auto found = detect(frame.bgr);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].target, page);
            const PageCorners truth = PageRecognizer::corners(frame.homography, picture.size());
            EXPECT_LE(artest::cornerError(found[0].corners, truth), 3.0);
        }
    }
}

// A photo or a big webcam frame shows the page far larger than a 640-pixel frame can: it is
// still found, on pyramid levels coarse enough to meet the page's.
TEST(Recognition, APageFillingALargePictureIsFound) {
    const cv::Mat& picture = book().pages[9];
    artest::ViewParams view;
    view.pageWidth = 0.92;
    view.tiltDeg = 15;
    view.noiseSigma = 2;
    const cv::Size large(1920, 1440);
    const artest::SyntheticFrame frame =
        artest::renderView(artest::colorIn(picture, 4), artest::makeDesk(large, 9), view, 3, large);
    expectPlaced(frame, 9, 6.0);
}

TEST(Recognition, APageReachingPastTheFrameIsStillPlaced) {
    const cv::Mat& picture = book().pages[4];
    artest::ViewParams view;
    view.pageWidth = 1.05;
    view.shift = {60, 20}; // the right edge and the bottom edge leave the frame
    view.noiseSigma = 2;
    const artest::SyntheticFrame frame =
        artest::renderView(artest::colorIn(picture, 1), artest::makeDesk({640, 480}, 3), view, 5);
    ASSERT_FALSE(frame.pageInside);
    expectPlaced(frame, 4, 4.0);
}

// The views of the second search are looked at only when the first search finds nothing, and
// what they find is placed as well. Here the first search holds only a steep view the straight-on
// frame cannot match, the second the page straight on.
TEST(Recognition, TheSecondSearchFindsWhatTheFirstMissed) {
    DatasetBuildSettings settings;
    settings.views = {{80, 0, 0}, {0, 0, 1}};
    const DatasetBuilder builder(settings);
    PageDataset dataset;
    for (int page : {2, 5, 8})
        dataset.add(*builder.measure(std::to_string(page), book().pages[size_t(page)], 2000, 1351));
    RecognizerSettings steepOnly;
    steepOnly.coarseLevels = 0;
    const PageRecognizer recognizer(std::move(dataset), steepOnly);
    artest::ViewParams view;
    view.pageWidth = 0.7;
    view.rollDeg = 10;
    view.noiseSigma = 2;
    const cv::Mat& picture = book().pages[5];
    const artest::SyntheticFrame frame =
        artest::renderView(artest::colorIn(picture, 2), artest::makeDesk({640, 480}, 8), view, 4);
    cv::Mat ink;
    FeatureExtractor::inkImage(frame.bgr, ink);
    const auto found = recognizer.detect(ink, 1);
    EXPECT_TRUE(recognizer.lastStats().steep);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].target, 1);
    EXPECT_LE(artest::cornerError(found[0].corners,
                                  PageRecognizer::corners(frame.homography, picture.size())),
              3.0);

    // with the book's views a page seen straight on is found by the first search alone
    expectPlaced(frame, 5, 3.0);
    EXPECT_EQ(book().recognizer->lastStats().passes, 1);
}

// A small page held at 70 degrees, a little out of focus: its lines lie closer together than
// the frame's own scale can tell apart; the look at the steep views, with the finer keypoints,
// finds it. (Whether it needs the finer ones or the steep views alone would do shifts with the
// compiler's rounding, so only the first is asserted.) The squeezed copy of a smeared frame is
// left out here: a page this slanted can pass for smeared, and the copy finds it too.
TEST(Recognition, ASteepSmallPageIsFoundWithTheFinerKeypoints) {
    RecognizerSettings noSqueeze;
    noSqueeze.smearSqueeze = 0;
    const PageRecognizer recognizer(book().dataset, noSqueeze);
    const int page = 12;
    artest::ViewParams view;
    view.tiltDeg = 70;
    view.tiltDirectionDeg = 289.27846991362287;
    view.rollDeg = -9.4545145172424867;
    view.pageWidth = 0.5;
    view.shift = {-159.7924637272647, -101.76872420763692};
    view.blurSigma = 0.8;
    view.noiseSigma = 2.5495030659332891;
    view.gain = 1.0183716922793922;
    view.gradient = 0.39099573902470586;
    const artest::SyntheticFrame frame =
        artest::renderView(artest::colorIn(book().pages[size_t(page)], 32),
                           artest::makeDesk({640, 480}, 662), view, 3);
    cv::Mat ink;
    FeatureExtractor::inkImage(frame.bgr, ink);
    const auto found = recognizer.detect(ink, 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].target, page);
    EXPECT_LE(artest::cornerError(
                  found[0].corners,
                  PageRecognizer::corners(frame.homography, book().pages[size_t(page)].size())),
              3.0);
    EXPECT_TRUE(recognizer.lastStats().steep);
    expectPlaced(frame, page, 3.0); // and with the book's recognizer, whichever look finds it
}

// Desks with clutter, with a line-art page of some other book on them, or with nothing: no
// page is reported, as no page is there.
TEST(Recognition, ReportsNothingWhenNoPageOfTheBookIsThere) {
    cv::RNG rng(5);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const cv::Mat desk = artest::makeDesk({640, 480}, 500 + i, /*distractor=*/i % 2 == 0);
        EXPECT_TRUE(detect(desk).empty());
        const cv::Mat stranger = artest::colorIn(artest::makeLinePage(7000 + i, 800), i);
        const artest::SyntheticFrame frame =
            artest::renderView(stranger, desk, artest::randomView(rng, 20, 0.75, 0.5), uint64_t(i));
        EXPECT_TRUE(detect(frame.bgr).empty());
    }
    EXPECT_TRUE(detect(cv::Mat(480, 640, CV_8UC3, cv::Scalar(255, 255, 255))).empty());
    EXPECT_TRUE(detect(cv::Mat(480, 640, CV_8UC3, cv::Scalar(0, 0, 0))).empty());
}

TEST(Recognition, IgnoredPagesAreNotLookedFor) {
    const cv::Mat& picture = book().pages[9];
    artest::ViewParams view;
    view.pageWidth = 0.7;
    const artest::SyntheticFrame frame =
        artest::renderView(picture, artest::makeDesk({640, 480}, 8, false), view, 1);
    cv::Mat ink;
    FeatureExtractor::inkImage(frame.bgr, ink);
    EXPECT_EQ(book().recognizer->detect(ink, 1).size(), 1u);
    EXPECT_TRUE(book().recognizer->detect(ink, 1, {9}).empty());
}

TEST(Recognition, ImplausibleOutlinesAreRefused) {
    const PageRecognizer& r = *book().recognizer;
    const cv::Size frame(640, 480);
    const double s = 0.3; // page pixels to frame pixels
    EXPECT_TRUE(r.plausible(cv::Matx33d(s, 0, 20, 0, s, 20, 0, 0, 1), 0, frame));
    EXPECT_FALSE(r.plausible(cv::Matx33d(-s, 0, 620, 0, s, 20, 0, 0, 1), 0, frame)); // mirrored
    EXPECT_FALSE(
        r.plausible(cv::Matx33d(0.002, 0, 20, 0, 0.002, 20, 0, 0, 1), 0, frame));  // a speck
    EXPECT_FALSE(r.plausible(cv::Matx33d(s, 0, 20, 0, 0, 20, 0, 0, 1), 0, frame)); // a line
    EXPECT_FALSE(
        r.plausible(cv::Matx33d(s, 0, 20, 0, s, 20, -0.001, 0, 1), 0, frame)); // past the horizon
}

} // namespace
} // namespace bv
