// The capture's cut-out against the plain sequence of OpenCV calls it stands for: the kept
// buffers, the skipped copy and the in-place steps must not change a single byte.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

#include "app/capture/Brimvale.h"
#include "engine/image/Image.h"

namespace bvtest {
namespace {

using brimvale::Brimvale;

// Every step done the obvious way, fresh matrices each time.
cv::Mat reference(const cv::Mat& screenRgb, const std::array<float, 8>& c, float pageW,
                  float pageH) {
    cv::Mat screen;
    cv::cvtColor(screenRgb, screen, cv::COLOR_RGB2RGBA);
    cv::flip(screen, screen, 0);
    cv::Mat source(4, 1, CV_32FC2), destination(4, 1, CV_32FC2);
    for (int k = 0; k < 4; ++k)
        source.at<cv::Vec2f>(k) = {c[size_t(2 * k)], c[size_t(2 * k + 1)]};
    destination.at<cv::Vec2f>(0) = {0, 0};
    destination.at<cv::Vec2f>(1) = {pageW, 0};
    destination.at<cv::Vec2f>(2) = {0, pageH};
    destination.at<cv::Vec2f>(3) = {pageW, pageH};
    cv::Mat m = cv::getPerspectiveTransform(source, destination);
    cv::Mat rectified = screen.clone();
    cv::warpPerspective(screen, rectified, m, cv::Size(2000, 1351));
    int keepW = std::min(2000, int(std::ceil(pageW))),
        keepH = std::min(1351, int(std::ceil(pageH)));
    rectified.colRange(keepW, 2000).setTo(cv::Scalar::all(0));
    rectified.rowRange(keepH, 1351).setTo(cv::Scalar::all(0));
    return rectified;
}

TEST(Rectify, SameBytesAsThePlainCallsAcrossCapturesOfChangingScreens) {
    struct Case {
        int w, h;
        std::array<float, 8> corners; // top-left, top-right, bottom-left, bottom-right
        float pageW, pageH;
    };
    const Case cases[] = {
        {1280, 720, {330, 120, 980, 160, 250, 640, 1050, 600}, 2000, 1351},
        // the same screen again: the kept buffers hold the last capture's bytes
        {1280, 720, {400.5f, 90, 900, 100.25f, 380, 700, 940, 650}, 1000, 675.5f},
        // a page partly off the screen: the border is transparent black
        {1280, 720, {-200, -50, 1100, 30, -150, 800, 1300, 700}, 2000, 1351},
        // a screen of the picture's own size, where the destination's first pixels are kept
        {2000, 1351, {100, 80, 1900, 60, 120, 1300, 1880, 1320}, 2000, 1351},
        {640, 480, {10, 10, 630, 20, 5, 470, 620, 475}, 1999.2f, 1351},
    };
    Brimvale capture;
    cv::RNG rng(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        cv::Mat rgb(c.h, c.w, CV_8UC3);
        rng.fill(rgb, cv::RNG::UNIFORM, 0, 256);
        const bv::Image& got =
            capture.rectifyScreen(rgb.data, c.w, c.h, c.corners, c.pageW, c.pageH);
        ASSERT_EQ(got.width, 2000);
        ASSERT_EQ(got.height, 1351);
        ASSERT_EQ(got.channels, 4);
        cv::Mat gotMat(1351, 2000, CV_8UC4, const_cast<uint8_t*>(got.pixels.data()));
        cv::Mat diff;
        cv::absdiff(gotMat, reference(rgb, c.corners, c.pageW, c.pageH), diff);
        EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
    }
}

} // namespace
} // namespace bvtest
