#pragma once
// Where the AR camera goes in the world for a camera pose relative to a page target (see
// engine/ar/CameraModel.h for the target frame): the target stays where it is, the camera moves.
//
// The capture cuts the page out where the target's collider lands on screen, so the pose is
// first refined to put the page's four corners as exactly as it can where they were seen.

#include <array>

#include "engine/ar/CameraModel.h"
#include "engine/core/Math.h"

namespace bv {

struct CameraPlacement {
    Vec3 position;
    Quat rotation;
};

// Least-squares refinement of `pose` (from estimatePose) on the four corners (top-left,
// top-right, bottom-left, bottom-right, picture pixels) of a width x height page. False, and
// `pose` unchanged, when the refinement fails or leaves the printed side.
bool refinePoseToCorners(const CameraIntrinsics& camera, const std::array<cv::Point2f, 4>& corners,
                         float width, float height, CameraPose& pose);

CameraPlacement placeCamera(const CameraPose& pose, Vec3 targetPosition, Quat targetRotation);

// What is left between the camera and the page's corners as tracked. A pose and a focal length
// put the corners within a fraction of a pixel of the tracked ones, never exactly (the tracker's
// small errors fit no camera), and the capture cuts the page out where the corners are drawn: at
// the far edge of a steep view a tenth of a picture pixel is several pixels of the coloring. The
// correction is the picture homography that takes the corners the camera projects onto the
// tracked ones, as it acts on the projection's clip space (x, y and w; depth kept), to be applied
// after the projection of a camera whose viewport is the picture. False when the corners are
// farther apart than `maxPixels` anywhere (that is no small misfit; the projection stays as it
// is) or do not make a homography.
bool pictureCorrection(const CameraIntrinsics& camera, const CameraPose& pose, float width,
                       float height, const std::array<cv::Point2f, 4>& corners, Mat4& correction,
                       float maxPixels = 2.0f);

} // namespace bv
