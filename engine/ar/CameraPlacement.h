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

} // namespace bv
