// The saved coloring sits on the page whatever camera took the picture: photos from cameras of
// fields of view the app is not told, at tilts from square to steep, captured in the real AR
// scene; the saved corners, the file itself and the dinosaur's feet against the truth.

#include "tests/capture/CaptureFixture.h"

#include <algorithm>

#include "content/art/dinos/Species.h"
#include "engine/ar/FeatureExtractor.h"
#include "engine/ar/PageRecognizer.h"
#include "engine/ar/PageTracker.h"
#include "tests/capture/support/CaptureAccuracy.h"

namespace bvtest {
namespace {

CameraPicture coloredPictureAt(int page, int seed, const CameraView& view) {
    cv::Mat colored = bv::artest::colorIn(pagesRgb()[size_t(page)], seed, 40);
    cv::Mat desk = bv::artest::makeDesk({640, 480}, seed);
    cv::cvtColor(desk, desk, cv::COLOR_BGR2RGB);
    return photograph(colored, desk, view, uint64_t(seed) * 17 + 3);
}

// A frame of the capture benchmark, as it makes them: page `page` colored for `seed`.
CameraPicture benchmarkFrame(int page, int seed, const CameraView& view) {
    cv::Mat colored;
    cv::cvtColor(bv::artest::colorIn(bv::artest::loadPages()[size_t(page)], 900 + seed, 40),
                 colored, cv::COLOR_BGR2RGB);
    cv::Mat desk = bv::artest::makeDesk({640, 480}, seed);
    cv::cvtColor(desk, desk, cv::COLOR_BGR2RGB);
    return photograph(colored, desk, view, uint64_t(seed) * 13 + 1);
}

// the app's own dataset, as the AR scene loads it
bool loadAppDataset(bv::PageDataset& dataset) {
    return dataset.load(std::string(BRIMVALE_BINARY_DIR) +
                        "/assets/StreamingAssets/Vuforia/QuorvellPlus_20150916.xml");
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

TEST_F(ArScene, TheSavedColoringSitsOnThePageForAnyFieldOfView) {
    struct Case {
        double horizontalFov, tilt;
    } cases[] = {{40, 0},  {40, 30}, {40, 55}, {50, 45}, {60, 20},
                 {60, 55}, {80, 35}, {80, 55}, {96, 40}}; // 96: 80 degrees vertical
    cv::RNG rng(31);
    std::vector<double> coloring;
    int seed = 40;
    for (const Case& c : cases) {
        const double vfov = verticalFov(c.horizontalFov, {640, 480});
        for (int frame = 0; frame < 2; ++frame, ++seed) {
            SCOPED_TRACE("fov " + std::to_string(c.horizontalFov) + " tilt " +
                         std::to_string(c.tilt) + " frame " + std::to_string(frame));
            const int page = seed % bv::art::SpeciesCount;
            CameraPicture picture = coloredPictureAt(page, seed, viewAtTilt(rng, c.tilt, vfov));
            ASSERT_TRUE(picture.inside);
            CaptureAccuracy a = measureCapture(runner(), picture, frame == 0);
            if (!a.found)
                continue; // recognition's own failures are counted by its tests
            ASSERT_TRUE(a.saved);
            ASSERT_EQ(a.dino, page);
            coloring.push_back(a.coloringOffset);
            // px of the 2000 x 1351 picture; one camera pixel is five or more of those
            EXPECT_LT(a.coloringOffset, 8.0);
            // the dinosaur stands where the page is
            EXPECT_LT(a.feetOffset, 1.2);
            EXPECT_LT(a.projectionOffset, 0.6) << "the projection agrees with the tracked page";
            if (a.fileOffset >= 0) {
                // the file is what was cut: the picture cut out at the capture's corners, to what
                // patches of a steep view's far corners tell (a twentieth of a camera pixel there
                // is a pixel or two of the file); a screen pixel off in the grab would be 3 or more
                EXPECT_LT(a.fileAgainstCut, 2.0) << "the file is what was cut";
            }
            if (c.tilt >= 30) { // a slanted page tells the camera's field of view
                EXPECT_NEAR(ar().estimatedVerticalFovDeg(), vfov, vfov * 0.08);
            }
        }
    }
    ASSERT_GE(coloring.size(), 14u) << "most pictures are recognised";
    EXPECT_LE(median(coloring), 2.5);
}

// A steep page through a 50-degree lens, dim and grainy, with a second page touching its far
// corner (a frame of the capture benchmark): the coarser keypoints alone found it from its near
// half, and its softened lines agreed with a placement 40 camera pixels off at the far side,
// which the capture then cut out. The frame's own keypoints look again and place it where it is.
TEST(PageRecognizer, AGrainySteepPageIsPlacedWhereItIs) {
    CameraView view;
    view.tiltDeg = 60;
    view.tiltDirectionDeg = 291.83932918083298;
    view.rollDeg = -14.518852606583563;
    view.pageWidthShare = 0.67972625157773248;
    view.offset = {-0.045443906359117658, -0.069421483888921318};
    view.fovDeg = 38.552602818052819;
    view.blur = 1.0355208201219845;
    view.noise = 1.9677200260762442;
    view.gain = 0.72023839168613168;
    view.gradient = 0.0030980658274621931;
    const int seed = 537, page = 17;
    const CameraPicture picture = benchmarkFrame(page, seed, view);
    ASSERT_TRUE(picture.inside);
    cv::Mat bgr, ink;
    cv::cvtColor(picture.rgb, bgr, cv::COLOR_RGB2BGR);
    bv::FeatureExtractor::inkImage(bgr, ink);
    bv::PageDataset dataset;
    ASSERT_TRUE(loadAppDataset(dataset));
    const bv::PageRecognizer recognizer(std::move(dataset));
    const std::vector<bv::PageDetection> found = recognizer.detect(ink, 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].target, page);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_LT(cv::norm(found[0].corners[i] - picture.corners[i]), 2.0) << "corner " << i;
}

// A steep page through an 80-degree lens whose far edge lies over a stranger page on the desk (a
// frame of the capture benchmark): the dense alignment matched the page's border strokes with
// the stranger's lines beside them and pulled both far corners half a camera pixel into the
// page, 10-16 pixels of the coloring; the page's inside disagreed with that move.
TEST(PageTracker, ASteepPageOverAStrangerPageKeepsItsFarCorners) {
    CameraView view;
    view.tiltDeg = 60;
    view.tiltDirectionDeg = 199.20265549801604;
    view.rollDeg = 2.0179115161892867;
    view.pageWidthShare = 0.57767409135736114;
    view.offset = {0.13929310784640625, -0.12818618775925686};
    view.fovDeg = 64.366443773097203;
    view.blur = 0.057365812092172848;
    view.noise = 3.5367737298969883;
    view.gain = 1.0254551604702458;
    view.gradient = -0.25535047420622126;
    const int seed = 363, page = 3;
    const CameraPicture picture = benchmarkFrame(page, seed, view);
    ASSERT_TRUE(picture.inside);
    cv::Mat bgr;
    cv::cvtColor(picture.rgb, bgr, cv::COLOR_RGB2BGR);
    bv::PageDataset dataset;
    ASSERT_TRUE(loadAppDataset(dataset));
    bv::PageTracker tracker(std::make_shared<bv::PageRecognizer>(std::move(dataset)));
    std::vector<bv::TargetObservation> seen;
    for (int shown = 0; shown < 3; ++shown) // as the AR scene shows a photo
        if (auto o = tracker.process(bgr, true, true); !o.empty())
            seen = o;
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].target, page);
    EXPECT_LT(bv::artest::coloringOffset(seen[0].corners, picture.corners), 3.0);
}

TEST_F(ArScene, APageHeldSquareNeedsNoFieldOfView) {
    // nothing tells the focal length of a page held square to the camera, and nothing needs to:
    // the coloring still lands on the page, whatever the guess
    cv::RNG rng(5);
    CameraPicture picture =
        coloredPictureAt(3, 77, viewAtTilt(rng, 0, verticalFov(45, {640, 480})));
    CaptureAccuracy a = measureCapture(runner(), picture);
    ASSERT_TRUE(a.found && a.saved);
    EXPECT_LT(a.coloringOffset, 4.0);
    EXPECT_LT(a.feetOffset, 1.0);
}

} // namespace
} // namespace bvtest
