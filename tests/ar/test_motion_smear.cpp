// Reading a moving camera's smear from the lines, and the copy squeezed along it.

#include "engine/ar/FeatureExtractor.h"
#include "engine/ar/MotionSmear.h"
#include "engine/ar/PageRecognizer.h"
#include "tests/ar/ArFixture.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace bv {
namespace {

using artest::book;

// A page's lines as the recognizer sees them, smeared `length` pixels along `degrees`.
cv::Mat smearedLines(double degrees, int length) {
    cv::Mat page;
    cv::resize(book().pages[7], page, cv::Size(640, 432), 0, 0, cv::INTER_AREA);
    cv::Mat ink, lines;
    FeatureExtractor::inkImage(page, ink);
    // A length of 1 skips the smearing and gives the sharp page to compare with.
    if (length > 1) {
        cv::Mat kernel(length, length, CV_32F, cv::Scalar(0));
        const double c = std::cos(degrees * CV_PI / 180), s = std::sin(degrees * CV_PI / 180);
        // For a length of 9 the centre is (4, 4), and the line drawn through it spans the kernel.
        const cv::Point2d center((length - 1) / 2.0, (length - 1) / 2.0);
        cv::line(kernel, center - cv::Point2d(c, s) * (length / 2.0),
                 center + cv::Point2d(c, s) * (length / 2.0), cv::Scalar(1), 1, cv::LINE_AA);
        // Weights that sum to 1 keep the overall brightness, so only the smear differs from the
        // sharp page.
        kernel /= cv::sum(kernel)[0];
        cv::filter2D(ink, ink, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    }
    // Comes after the smearing, as a camera smears the picture before any lines are taken from it.
    FeatureExtractor::linesOnly(ink, lines, 15);
    return lines;
}

// Directions 175 and 5 differ by 170, which folds to a gap of 10.
double angleGap(double a, double b) { // degrees, directions modulo 180
    const double d = std::fmod(std::fabs(a - b), 180.0);
    return std::min(d, 180.0 - d);
}

TEST(MotionSmear, TheSmearAndItsDirectionAreReadFromTheLines) {
    const RecognizerSettings settings;
    const MotionSmear sharp = measureSmear(smearedLines(0, 1));
    EXPECT_GT(sharp.anisotropy, settings.smearedBelow) << "a sharp page is not smeared";
    for (double degrees : {0.0, 35.0, 90.0, 125.0, 160.0}) {
        SCOPED_TRACE(degrees);
        const MotionSmear smear = measureSmear(smearedLines(degrees, 9));
        // A lower anisotropy means a stronger smear, so the threshold must lie between the sharp
        // page and these.
        EXPECT_LT(smear.anisotropy, settings.smearedBelow);
        EXPECT_LT(angleGap(smear.directionRad * 180 / CV_PI, degrees), 10.0);
    }
    EXPECT_EQ(measureSmear(cv::Mat(100, 100, CV_8U, cv::Scalar(255))).anisotropy, 1.0f)
        << "a blank picture says nothing";
}

// A point of the squeezed copy maps back to where it was in the picture.
TEST(MotionSmear, TheSqueezedCopyMapsBackOntoThePicture) {
    for (double degrees : {0.0, 60.0, 135.0}) {
        SCOPED_TRACE(degrees);
        cv::Mat picture(480, 640, CV_8U, cv::Scalar(255));
        const cv::Point spot(420, 130);
        cv::circle(picture, spot, 3, cv::Scalar(0), cv::FILLED);
        MotionSmear smear;
        smear.anisotropy = 0.3f;
        smear.directionRad = float(degrees * CV_PI / 180);
        cv::Mat squeezed;
        cv::Matx22f toPicture;
        cv::Point2f origin;
        squeezeAlong(picture, smear, 2.0f, squeezed, toPicture, origin);
        // The determinant is the area scale: squeezed by 2, each pixel of the copy covers two of
        // the picture. The sign is left open.
        EXPECT_NEAR(std::fabs(cv::determinant(toPicture)), 2.0, 1e-4);
        // Inverting makes the dark spot the only weight, so the first moments over m00 give its
        // centre.
        const cv::Moments dark = cv::moments(255 - squeezed);
        ASSERT_GT(dark.m00, 0);
        const cv::Vec2f back =
            toPicture * cv::Vec2f(float(dark.m10 / dark.m00), float(dark.m01 / dark.m00));
        // The matrix alone does not place the point; the origin has to be added after it.
        EXPECT_LT(cv::norm(origin + cv::Point2f(back[0], back[1]) - cv::Point2f(spot)), 1.0);
    }
}

} // namespace
} // namespace bv
