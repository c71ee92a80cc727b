#pragma once
// The camera the pictures come from (a pinhole: focal lengths and principal point in pixels)
// and where it stands relative to a page it sees.
//
// Target frame, the engine's convention for a page lying on a table: origin at the page's
// center, +X along the top edge to the right, +Z toward the top edge, +Y out of the printed side;
// left-handed, in the target's scene units (the page is width x height). The camera looks along
// its own +Z with +Y up.

#include <opencv2/core.hpp>

#include <array>
#include <vector>

namespace bv {

struct CameraIntrinsics {
    double fx = 0, fy = 0; // pixels
    double cx = 0, cy = 0; // principal point, pixels from the top-left
    cv::Size frameSize;

    // Square pixels, principal point at the center: what an uncalibrated camera is taken to be.
    static CameraIntrinsics fromVerticalFov(cv::Size frameSize, double verticalFovDeg);
    // The same camera delivering pictures of another size.
    CameraIntrinsics scaledTo(cv::Size size) const;
    double verticalFovDeg() const;
    cv::Matx33d matrix() const { return {fx, 0, cx, 0, fy, cy, 0, 0, 1}; }
    bool valid() const { return fx > 0 && fy > 0 && frameSize.area() > 0; }
};

struct CameraPose {
    cv::Matx33d rotation; // columns: the camera's right, up and viewing directions, target frame
    cv::Vec3d position;   // the camera's center, target frame
    // the same in OpenCV's terms: page points (x right, y down the page, z into it, origin at
    // the center) to camera coordinates (x right, y down, z forward)
    cv::Vec3d rvec, tvec;
    double reprojectionError = 0; // largest corner distance, pixels
};

// Pose from the page's homography (page image pixels -> picture pixels). False when no camera
// in front of the page explains it (degenerate or mirrored outline).
bool estimatePose(const CameraIntrinsics& camera, const cv::Matx33d& homography, cv::Size pageImage,
                  float width, float height, CameraPose& pose);

// Least-squares refinement of a pose given in OpenCV's terms (`rvec`, `tvec`) on page points
// (page units, OpenCV's page frame) seen at `image` pixels; `pose` gets the result, with its
// largest reprojection error. False, and `pose` unchanged, when the refinement fails or puts the
// camera behind the page or on its unprinted side.
bool refinePose(const CameraIntrinsics& camera, const std::vector<cv::Point3d>& object,
                const std::vector<cv::Point2d>& image, const cv::Vec3d& rvec, const cv::Vec3d& tvec,
                CameraPose& pose);

// The pose and the focal length together, on the four corners (top-left, top-right, bottom-left,
// bottom-right, picture pixels) of a width x height page: a rectangle of known shape seen at a
// slant tells the focal length, one held square to the camera does not (and then any focal
// length puts the corners in the same places). `camera.fx` and `logFocalSigma` say what is known
// before (the spread of the focal length's natural log; 0 holds it fixed), `cornerSigma` how
// exactly the corners were seen, in pixels. `pose` starts the search (estimatePose) and gets the
// result; `camera` gets the focal length found (square pixels) and `logFocalSigmaAfter`, when
// given, what is known of it afterwards. False, with both unchanged, when the fit fails or leaves
// the printed side.
bool refinePoseAndFocal(CameraIntrinsics& camera, double logFocalSigma, double cornerSigma,
                        const std::array<cv::Point2f, 4>& corners, float width, float height,
                        CameraPose& pose, double* logFocalSigmaAfter = nullptr);

// Where a point of the target frame appears in the picture of a camera at `pose`.
cv::Point2d projectTargetPoint(const CameraIntrinsics& camera, const CameraPose& pose,
                               const cv::Vec3d& targetPoint);

} // namespace bv
