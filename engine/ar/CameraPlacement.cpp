#include "engine/ar/CameraPlacement.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <vector>

namespace bv {
namespace {
// the frames of engine/ar/CameraModel.h: target (engine) <- OpenCV page, and the engine
// camera's axes in OpenCV camera coordinates
const cv::Matx33d EngineFromPage(1, 0, 0, 0, 0, -1, 0, -1, 0);
const cv::Matx33d CvFromEngineCamera(1, 0, 0, 0, -1, 0, 0, 0, 1);
} // namespace

bool refinePoseToCorners(const CameraIntrinsics& camera, const std::array<cv::Point2f, 4>& corners,
                         float width, float height, CameraPose& pose) {
    const double hw = width * 0.5, hh = height * 0.5;
    const std::vector<cv::Point3d> object{{-hw, -hh, 0}, {hw, -hh, 0}, {-hw, hh, 0}, {hw, hh, 0}};
    std::vector<cv::Point2d> image(corners.begin(), corners.end());
    cv::Mat rvec = (cv::Mat_<double>(3, 1) << pose.rvec[0], pose.rvec[1], pose.rvec[2]);
    cv::Mat tvec = (cv::Mat_<double>(3, 1) << pose.tvec[0], pose.tvec[1], pose.tvec[2]);
    try {
        cv::solvePnPRefineLM(object, image, camera.matrix(), cv::noArray(), rvec, tvec);
    } catch (const cv::Exception&) {
        return false;
    }
    cv::Matx33d r;
    cv::Rodrigues(rvec, r);
    const cv::Vec3d t(tvec.at<double>(0), tvec.at<double>(1), tvec.at<double>(2));
    if (!(t[2] > 0) || (r * cv::Vec3d(0, 0, 1)).dot(t) <= 0)
        return false;
    std::vector<cv::Point2d> back;
    cv::projectPoints(object, rvec, tvec, camera.matrix(), cv::noArray(), back);
    double error = 0;
    for (size_t i = 0; i < back.size(); ++i)
        error = std::max(error, cv::norm(back[i] - image[i]));
    pose.rvec = cv::Vec3d(rvec.at<double>(0), rvec.at<double>(1), rvec.at<double>(2));
    pose.tvec = t;
    pose.position = EngineFromPage * (-(r.t() * t));
    pose.rotation = EngineFromPage * r.t() * CvFromEngineCamera;
    pose.reprojectionError = error;
    return true;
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
