/*
 * Turns a camera pose measured against a page into a world placement, and measures what misfit
 * remains in the picture. refinePoseToCorners adjusts the pose in OpenCV's terms, placeCamera
 * carries the engine-frame part of it into the world, and pictureCorrection projects with that
 * same pose. They share no state, so refining has to come before the other two for them to see its
 * result.
 */
#include "engine/ar/CameraPlacement.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace bv {

bool refinePoseToCorners(const CameraIntrinsics& camera, const std::array<cv::Point2f, 4>& corners,
                         float width, float height, CameraPose& pose) {
    const double hw = width * 0.5, hh = height * 0.5;
    // Same order as `corners`; y runs down the page here, so the top corners have -hh.
    const std::vector<cv::Point3d> object{{-hw, -hh, 0}, {hw, -hh, 0}, {-hw, hh, 0}, {hw, hh, 0}};
    const std::vector<cv::Point2d> image(corners.begin(), corners.end());
    // `pose` is both start and result: refinePose copies the two vectors before it writes to it.
    return refinePose(camera, object, image, pose.rvec, pose.tvec, pose);
}

// The target's scale is not applied, so the pose must already be in world units.
CameraPlacement placeCamera(const CameraPose& pose, Vec3 targetPosition, Quat targetRotation) {
    const cv::Matx33d& m = pose.rotation; // columns: right, up, forward
    Vec3 up{float(m(0, 1)), float(m(1, 1)), float(m(2, 1))};
    Vec3 forward{float(m(0, 2)), float(m(1, 2)), float(m(2, 2))};
    Vec3 local{float(pose.position[0]), float(pose.position[1]), float(pose.position[2])};
    return {targetPosition + targetRotation * local,
            targetRotation * Quat::lookRotation(forward, up)};
}

bool pictureCorrection(const CameraIntrinsics& camera, const CameraPose& pose, float width,
                       float height, const std::array<cv::Point2f, 4>& corners, Mat4& correction,
                       float maxPixels) {
    if (!camera.valid())
        return false;
    // the target's corners in its own frame (+X along the top edge, +Z toward it)
    const double hw = width * 0.5, hh = height * 0.5;
    const cv::Vec3d target[4] = {{-hw, 0, hh}, {hw, 0, hh}, {-hw, 0, -hh}, {hw, 0, -hh}};
    std::vector<cv::Point2f> drawn, seen;
    for (size_t i = 0; i < 4; ++i) {
        const cv::Point2d p = projectTargetPoint(camera, pose, target[i]);
        // The finite test is needed by itself, since a NaN distance compares false with
        // `maxPixels` and would pass.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) ||
            cv::norm(p - cv::Point2d(corners[i])) > maxPixels)
            return false;
        drawn.emplace_back(float(p.x), float(p.y));
        seen.push_back(corners[i]);
    }
    cv::Matx33d inPicture;
    try {
        inPicture = cv::Matx33d(cv::getPerspectiveTransform(drawn, seen));
    } catch (const cv::Exception&) {
        return false;
    }
    // picture pixels (centres at whole numbers, y down) <-> normalized device coordinates
    const double w = camera.frameSize.width, h = camera.frameSize.height;
    // The half pixel puts the picture's edges at -1 and 1: with w = 640, x = -0.5 gives -1 and x =
    // 639.5 gives 1.
    const cv::Matx33d toDevice(2.0 / w, 0, 1.0 / w - 1.0, 0, -2.0 / h, 1.0 - 1.0 / h, 0, 0, 1);
    cv::Matx33d c = toDevice * inPicture * toDevice.inv();
    if (!(std::fabs(c(2, 2)) > 1e-12))
        return false;
    c *= 1.0 / c(2, 2);
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(c.val[i]))
            return false;
    Mat4 m; // identity; x, y and w take the picture homography, z stays
    // The homography's third row and column go to w, because its divisor has to act through the
    // perspective division.
    const int rows[3] = {0, 1, 3};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            m.at(rows[r], rows[k]) = float(c(r, k));
    correction = m;
    return true;
}

} // namespace bv
