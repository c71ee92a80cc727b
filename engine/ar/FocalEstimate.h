#pragma once
// The focal length of a camera nobody has described: a webcam or a phone photo may have any field
// of view from about 40 to 80 degrees, and the AR camera's projection must still put the page
// target's corners where the picture shows the page's. Every picture of a tracked page, whose
// shape is known, says something about it: little while the page is held square to the camera
// (then any focal length explains the picture, and it does not matter which is used), a lot once
// it is tilted. The estimate pools what the pictures say, each weighted by how much it says, so it
// settles while the page is tracked and a single picture is still used for what it shows.
//
// The principal point is taken at the picture's centre and the pixels square, as an uncalibrated
// camera is.

#include <array>

#include "engine/ar/CameraModel.h"

namespace bv {

class FocalEstimate {
public:
    // `verticalFovDeg` is the guess before any picture has told anything.
    explicit FocalEstimate(double verticalFovDeg = 60);

    // A new camera: back to the guess.
    void reset();

    // The camera as estimated, for pictures of `picture` size.
    CameraIntrinsics intrinsics(cv::Size picture) const;

    // One new picture of a page: the homography (page image pixels to picture pixels) and the
    // four corners (top-left, top-right, bottom-left, bottom-right) of a width x height page seen
    // in a picture of `picture` size. Fits the pose and the focal length to them, pools the focal
    // length into the estimate and gives the pose and the camera that belong together. False,
    // with the estimate unchanged, when no camera in front of the page explains them.
    bool observe(cv::Size picture, const cv::Matx33d& homography, cv::Size pageImage,
                 const std::array<cv::Point2f, 4>& corners, float width, float height,
                 CameraPose& pose, CameraIntrinsics& camera);

    double verticalFovDeg() const;
    // Spread of the natural log of the focal length: about 0.4 knows nothing, 0.01 is settled.
    double logSigma() const { return logSigma_; }
    int observations() const { return observations_; }

private:
    double guessShare_; // focal length / picture height, before any picture
    double share_;
    double logSigma_;
    int observations_ = 0;
};

} // namespace bv
