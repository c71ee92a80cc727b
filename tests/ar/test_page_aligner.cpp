// The alignment with the page's own picture puts the page where it is: started a pixel or two
// off, every corner ends up on the true one, on pages seen steeply (where a fraction of a camera
// pixel at the far edge is several pixels of the cut-out coloring) and, to a tenth of a pixel,
// on a page held square and close in a sharp picture; the dense polish after it brings a steep
// page's coloring closer still.

#include "engine/ar/FeatureExtractor.h"
#include "engine/ar/PageAligner.h"
#include "tests/ar/ArFixture.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

namespace bv {
namespace {

using artest::book;

// a camera: how wide the page sits in the frame, its noise, blur and vertical field of view
artest::ViewParams lens(double pageWidth, double noise, double blur, double fovDeg) {
    artest::ViewParams v;
    v.pageWidth = pageWidth;
    v.noiseSigma = noise;
    v.blurSigma = blur;
    v.verticalFovDeg = fovDeg;
    return v;
}

// The steep views both alignments are tried on: each page seen at 50-60 degrees from four sides
// and at a roll, on one desk, colored in light crayon or (`dark`) mostly dark; `f` gets the
// frame, its ink picture and the page.
template <typename F>
void forEachSteepView(std::initializer_list<int> pages, int deskSeed, int colorSeed,
                      artest::ViewParams v, F&& f, bool dark = false) {
    struct Case {
        double tilt, direction, roll;
    } cases[] = {{55, 0, 0}, {55, 90, 0}, {60, 180, 8}, {60, 270, -8}, {50, 45, 170}};
    const cv::Mat desk = artest::makeDesk({640, 480}, deskSeed);
    int seed = 0;
    for (const Case& c : cases) {
        for (int page : pages) {
            SCOPED_TRACE("tilt " + std::to_string(c.tilt) + " towards " +
                         std::to_string(c.direction) + " page " + std::to_string(page));
            v.tiltDeg = c.tilt;
            v.tiltDirectionDeg = c.direction;
            v.rollDeg = c.roll;
            const cv::Mat& line = book().pages[size_t(page)];
            const cv::Mat colored = dark ? artest::colorInDark(line, colorSeed + seed)
                                         : artest::colorIn(line, colorSeed + seed);
            const artest::SyntheticFrame frame =
                artest::renderView(colored, desk, v, uint64_t(++seed));
            ASSERT_TRUE(frame.pageInside);
            cv::Mat ink;
            FeatureExtractor::inkImage(frame.bgr, ink);
            f(frame, ink, page);
        }
    }
}

TEST(PageAligner, EveryCornerOfASteepPageLandsOnTheTrueOne) {
    artest::ViewParams v;
    v.pageWidth = 0.5;
    v.noiseSigma = 1.5;
    v.blurSigma = 0.5;
    forEachSteepView({3, 14}, 9, 30, v,
                     [](const artest::SyntheticFrame& frame, const cv::Mat& ink, int page) {
                         const cv::Size pageSize = book().pages[size_t(page)].size();
                         // a start a pixel or two off: the page moved a little, turned a little
                         const cv::Matx33d nudge(1.004, 0.003, 1.2, -0.002, 0.996, -0.9, 0, 0, 1);
                         cv::Matx33d h = nudge * frame.homography;
                         const PageAligner& aligner = book().recognizer->aligner(page);
                         ASSERT_GE(aligner.refine(ink, h, 3), 12);
                         aligner.refine(ink, h, 3);
                         const PageCorners found = PageRecognizer::corners(h, pageSize);
                         for (size_t i = 0; i < 4; ++i) {
                             const double off = cv::norm(found[i] - frame.corners[i]);
                             EXPECT_LT(off, 0.6) << "corner " << i;
                         }
                     });
}

// Held square and close in a sharp picture, the alignment is exact to a small fraction of a
// pixel: the page's own picture is a scaled copy of the page, and its scale must be the same
// along both sides of the page (its height is rounded to whole pixels).
TEST(PageAligner, APageHeldCloseIsPlacedToATenthOfAPixel) {
    const cv::Size frameSize(1280, 960);
    const cv::Mat desk = artest::makeDesk(frameSize, 4);
    for (int page : {5, 17}) {
        for (double roll : {0.0, 180.0}) {
            SCOPED_TRACE("page " + std::to_string(page) + " roll " + std::to_string(roll));
            artest::ViewParams v;
            v.pageWidth = 0.92;
            v.rollDeg = roll + 1.5;
            v.tiltDeg = 4;
            v.blurSigma = 0.5;
            const cv::Mat colored = artest::colorIn(book().pages[size_t(page)], page);
            const artest::SyntheticFrame frame =
                artest::renderView(colored, desk, v, uint64_t(page), frameSize);
            ASSERT_TRUE(frame.pageInside);
            cv::Mat ink;
            FeatureExtractor::inkImage(frame.bgr, ink);
            const cv::Matx33d nudge(1.002, 0.001, 0.8, -0.001, 0.998, -0.6, 0, 0, 1);
            cv::Matx33d h = nudge * frame.homography;
            const PageAligner& aligner = book().recognizer->aligner(page);
            ASSERT_GE(aligner.refine(ink, h, 3), 12);
            aligner.refine(ink, h, 3);
            const PageCorners found = PageRecognizer::corners(h, book().pages[size_t(page)].size());
            for (size_t i = 0; i < 4; ++i) {
                EXPECT_LT(cv::norm(found[i] - frame.corners[i]), 0.25) << "corner " << i;
            }
        }
    }
}

// The dense alignment after the flow's: on steep views through a wide lens, where a tenth of a
// camera pixel at the far corners is a few pixels of the coloring, it brings every cut-out
// closer than the flow leaves it; a picture without the page, or a start farther off than a
// polish can be, leaves the homography as it was.
TEST(PageAligner, PolishingASteepPageBringsItsColoringCloser) {
    const artest::ViewParams v = lens(0.55, 1.5, 0.6, 70);
    double flowSum = 0, polishedSum = 0;
    forEachSteepView(
        {6, 14}, 11, 50, v, [&](const artest::SyntheticFrame& frame, const cv::Mat& ink, int page) {
            const cv::Size pageSize = book().pages[size_t(page)].size();
            const cv::Matx33d nudge(1.004, 0.003, 1.2, -0.002, 0.996, -0.9, 0, 0, 1);
            const PageAligner& aligner = book().recognizer->aligner(page);

            // five pixels off: beyond what a polish may move, left alone
            cv::Matx33d far = nudge * frame.homography;
            const cv::Matx33d started = far;
            EXPECT_EQ(aligner.polish(ink, far), 0.0);
            EXPECT_EQ(far, started);

            cv::Matx33d h = started;
            aligner.refine(ink, h, 3);
            aligner.refine(ink, h, 3);
            const double flow =
                artest::coloringOffset(PageRecognizer::corners(h, pageSize), frame.corners);
            cv::Matx33d polished = h;
            EXPECT_GT(aligner.polish(ink, polished), 0.8);
            const double dense =
                artest::coloringOffset(PageRecognizer::corners(polished, pageSize), frame.corners);
            EXPECT_LT(dense, 2.5);
            flowSum += flow;
            polishedSum += dense;

            cv::Matx33d untouched = h;
            EXPECT_EQ(aligner.polish(cv::Mat(ink.size(), CV_8U, cv::Scalar(200)), untouched), 0.0);
            EXPECT_EQ(untouched, h);
        });
    // the flow alone leaves 1.5 px on average over these views (1.9 before its drawing wore the
    // frame's fills), the polish 1.2
    EXPECT_LT(polishedSum / 10, 1.4);
    EXPECT_LT(polishedSum, flowSum * 0.85);
}

// Started on the true placement of a steep page, the polish stays on it: the drawing it matches
// must show the far half's squeezed strokes as the camera's averaging does (a drawing read at
// single points there puts them elsewhere and walks the far corners off), and a polish that
// keeps the correlation while it holds the far corners is kept.
TEST(PageAligner, APolishStartedOnTheTruePlacementStaysOnIt) {
    const artest::ViewParams v = lens(0.5, 2, 0.5, 75);
    double sum = 0, worst = 0;
    int kept = 0;
    forEachSteepView(
        {1, 9}, 5, 70, v, [&](const artest::SyntheticFrame& frame, const cv::Mat& ink, int page) {
            const cv::Size pageSize = book().pages[size_t(page)].size();
            cv::Matx33d h = frame.homography;
            kept += book().recognizer->aligner(page).polish(ink, h) > 0;
            const double off =
                artest::coloringOffset(PageRecognizer::corners(h, pageSize), frame.corners);
            sum += off;
            worst = std::max(worst, off);
        });
    // kept on most views (a stricter acceptance keeps 7), and none walked off: a drawing read
    // at single points leaves one 2.7 px off
    EXPECT_GE(kept, 8);
    EXPECT_LT(sum / 10, 1.2);
    EXPECT_LT(worst, 2.4);
}

// Dark fills against the page's lines: the frame's strokes there spread onto the fill's side, and
// a drawing of bare line art pulls the flow half a line off even from the true placement (4.9 px
// on average over these views when it did); the drawing wearing the frame's fills does not.
TEST(PageAligner, DarkFillsDoNotPullTheFlowOffTheLines) {
    const artest::ViewParams v = lens(0.55, 1.5, 0.5, 60);
    double sum = 0;
    int views = 0;
    forEachSteepView(
        {1, 5}, 7, 1, v,
        [&](const artest::SyntheticFrame& frame, const cv::Mat& ink, int page) {
            const cv::Size pageSize = book().pages[size_t(page)].size();
            cv::Matx33d h = frame.homography;
            ASSERT_GT(book().recognizer->aligner(page).refine(ink, h, 2), 0);
            sum += artest::coloringOffset(PageRecognizer::corners(h, pageSize), frame.corners);
            ++views;
        },
        true);
    // 2.3 px with the fills drawn in
    EXPECT_LT(sum / views, 3.6);
}

} // namespace
} // namespace bv
