#pragma once
// Camera pictures of coloring pages for the capture's tests and benchmarks: a page, colored in,
// photographed by a pinhole camera (principal point at the centre, as the tracker assumes) at a
// known pose over a cluttered desk, with blur, noise and uneven light; and what a perfect
// capture of such a picture would save.

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>

#include "engine/core/Math.h"

namespace bvtest {

struct CameraView {
    double tiltDeg = 0;          // page normal against the viewing direction
    double tiltDirectionDeg = 0; // axis of the tilt in the page plane
    double rollDeg = 0;          // page turned in its own plane
    double pageWidthShare = 0.6; // straight-on page width as a share of the picture width
    cv::Point2d offset;          // page centre off the optical axis, in page widths
    double fovDeg = 60;          // vertical
    double blur = 0, noise = 0, gain = 1, gradient = 0;
};

struct CameraPicture {
    cv::Mat rgb;                        // RGB, row 0 at the top
    cv::Matx33d homography;             // page pixels -> picture pixels
    std::array<cv::Point2f, 4> corners; // top-left, top-right, bottom-left, bottom-right
    bool inside = true;                 // every corner inside the picture
};

cv::Matx33d cameraHomography(cv::Size pageSize, const CameraView& view, cv::Size pictureSize);

CameraPicture photograph(const cv::Mat& pageRgb, const cv::Mat& deskRgb, const CameraView& view,
                         uint64_t noiseSeed, cv::Size pictureSize = {640, 480});

// A random view that keeps the whole page inside the picture.
CameraView randomView(cv::RNG& rng, double maxTiltDeg, cv::Size pictureSize = {640, 480});

// The picture's page cut out the way the capture does it, from the picture itself: `screenRect`
// is where the picture lies on a screen of `screenSize` (pixels from the bottom-left). RGBA,
// `size` big, the page's W x H corner at (targetW, targetH), transparent black elsewhere.
// `corners` default to the true ones.
cv::Mat trueRectification(const CameraPicture& picture, bv::Rect screenRect, cv::Size screenSize,
                          float targetW = 2000, float targetH = 1351, cv::Size size = {2000, 1351},
                          const std::array<cv::Point2f, 4>* corners = nullptr);

// Peak signal-to-noise ratio of the colour channels over the non-zero pixels of `mask`.
double psnr(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask);
// A mask of `size` that is set inside the rectangle (0, 0, w, h) shrunk by `margin` pixels.
cv::Mat innerMask(cv::Size size, int w, int h, int margin);

} // namespace bvtest
