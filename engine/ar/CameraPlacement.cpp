#include "engine/ar/CameraPlacement.h"

#include <vector>

namespace bv {

bool refinePoseToCorners(const CameraIntrinsics& camera, const std::array<cv::Point2f, 4>& corners,
                         float width, float height, CameraPose& pose) {
    const double hw = width * 0.5, hh = height * 0.5;
    const std::vector<cv::Point3d> object{{-hw, -hh, 0}, {hw, -hh, 0}, {-hw, hh, 0}, {hw, hh, 0}};
    const std::vector<cv::Point2d> image(corners.begin(), corners.end());
    return refinePose(camera, object, image, pose.rvec, pose.tvec, pose);
}

CameraPlacement placeCamera(const CameraPose& pose, Vec3 targetPosition, Quat targetRotation) {
    const cv::Matx33d& m = pose.rotation; // columns: right, up, forward
    Vec3 up{float(m(0, 1)), float(m(1, 1)), float(m(2, 1))};
    Vec3 forward{float(m(0, 2)), float(m(1, 2)), float(m(2, 2))};
    Vec3 local{float(pose.position[0]), float(pose.position[1]), float(pose.position[2])};
    return {targetPosition + targetRotation * local,
            targetRotation * Quat::lookRotation(forward, up)};
}

} // namespace bv
