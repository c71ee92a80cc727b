/*
 * Estimates a camera's focal length from sightings of a page of known size, starting from a
 * guessed field of view. The state is the focal length as a share of picture height, with its
 * spread on a log scale; each successful observation refines both together with the pose, and a
 * reset returns to the guess.
 */
#include "engine/ar/FocalEstimate.h"

#include <algorithm>
#include <cmath>

namespace bv {
namespace {

// from 40 to 80 degrees either way, and wider, within a spread
constexpr double GuessLogSigma = 0.8;
// what a tracked corner is off by, picture pixels
constexpr double CornerSigma = 0.25;
// lets the estimate follow a camera that zooms, and keeps it from ever freezing
constexpr double DriftLogSigma = 0.002;
constexpr double MinLogSigma = 0.003;

// 60 degrees gives 0.866, or about 935 pixels at a height of 1080. The clamp keeps the tangent
// finite and above zero.
double shareOf(double verticalFovDeg) {
    const double fov = std::clamp(verticalFovDeg, 1.0, 179.0) * CV_PI / 180.0;
    return 0.5 / std::tan(fov * 0.5);
}

} // namespace

FocalEstimate::FocalEstimate(double verticalFovDeg)
    : guessShare_(shareOf(verticalFovDeg)), share_(guessShare_), logSigma_(GuessLogSigma) {}

void FocalEstimate::reset() {
    share_ = guessShare_;
    logSigma_ = GuessLogSigma;
    observations_ = 0;
}

CameraIntrinsics FocalEstimate::intrinsics(cv::Size picture) const {
    // The 60 does not reach the focal lengths, which are replaced next.
    CameraIntrinsics c = CameraIntrinsics::fromVerticalFov(picture, 60);
    c.fx = c.fy = share_ * picture.height;
    return c;
}

double FocalEstimate::verticalFovDeg() const {
    return 2.0 * std::atan(0.5 / share_) * 180.0 / CV_PI;
}

bool FocalEstimate::observe(cv::Size picture, const cv::Matx33d& homography, cv::Size pageImage,
                            const std::array<cv::Point2f, 4>& corners, float width, float height,
                            CameraPose& pose, CameraIntrinsics& camera) {
    if (picture.area() <= 0)
        return false;
    CameraIntrinsics k = intrinsics(picture);
    CameraPose start;
    if (!estimatePose(k, homography, pageImage, width, height, start))
        return false;
    // Spreads add in squares: 0.003 grows to about 0.0036.
    const double prior = std::hypot(logSigma_, DriftLogSigma);
    double after = prior;
    if (!refinePoseAndFocal(k, prior, CornerSigma, corners, width, height, start, &after))
        return false;
    // Stored only after both steps succeed, so a failed sighting leaves estimate, pose and camera
    // unchanged.
    share_ = k.fy / picture.height;
    logSigma_ = std::clamp(after, MinLogSigma, GuessLogSigma);
    ++observations_;
    pose = start;
    camera = k;
    return true;
}

} // namespace bv
