#include "engine/ar/CameraModel.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bv {
namespace {

// target frame (engine) <- OpenCV page frame: x stays, y out of the page is -z, z to the top is -y
const cv::Matx33d EngineFromPage(1, 0, 0, 0, 0, -1, 0, -1, 0);
// engine camera axes (x right, y up, z forward) in OpenCV camera coordinates
const cv::Matx33d CvFromEngineCamera(1, 0, 0, 0, -1, 0, 0, 0, 1);

} // namespace

CameraIntrinsics CameraIntrinsics::fromVerticalFov(cv::Size frameSize, double verticalFovDeg) {
    CameraIntrinsics c;
    c.frameSize = frameSize;
    const double fov = std::clamp(verticalFovDeg, 1.0, 179.0) * CV_PI / 180.0;
    c.fy = c.fx = frameSize.height * 0.5 / std::tan(fov * 0.5);
    c.cx = frameSize.width * 0.5 - 0.5;
    c.cy = frameSize.height * 0.5 - 0.5;
    return c;
}

CameraIntrinsics CameraIntrinsics::scaledTo(cv::Size size) const {
    if (!valid() || size == frameSize)
        return *this;
    CameraIntrinsics c = *this;
    const double sx = double(size.width) / frameSize.width,
                 sy = double(size.height) / frameSize.height;
    c.fx *= sx;
    c.fy *= sy;
    c.cx = (cx + 0.5) * sx - 0.5;
    c.cy = (cy + 0.5) * sy - 0.5;
    c.frameSize = size;
    return c;
}

double CameraIntrinsics::verticalFovDeg() const {
    return fy > 0 ? 2.0 * std::atan(frameSize.height * 0.5 / fy) * 180.0 / CV_PI : 0.0;
}

bool estimatePose(const CameraIntrinsics& camera, const cv::Matx33d& homography, cv::Size pageImage,
                  float width, float height, CameraPose& pose) {
    if (!camera.valid() || pageImage.area() <= 0 || !(width > 0) || !(height > 0))
        return false;
    // a grid over the page, in page pixels and in the page's own units
    const double w = pageImage.width, h = pageImage.height;
    std::vector<cv::Point3d> object;
    std::vector<cv::Point2d> image;
    for (int gy = 0; gy <= 2; ++gy)
        for (int gx = 0; gx <= 2; ++gx) {
            const cv::Point2d p(w * gx / 2, h * gy / 2);
            const cv::Vec3d q = homography * cv::Vec3d(p.x, p.y, 1.0);
            if (!(q[2] > 0))
                return false; // behind the camera
            image.emplace_back(q[0] / q[2], q[1] / q[2]);
            object.emplace_back((p.x / w - 0.5) * width, (p.y / h - 0.5) * height, 0.0);
        }
    // first guess straight from the homography: the columns of K^-1 H (page units in) are the
    // page's x and y axes and its center in camera coordinates, up to one scale
    const cv::Matx33d toPixels(w / width, 0, w / 2, 0, h / height, h / 2, 0, 0, 1);
    const cv::Matx33d m = camera.matrix().inv() * homography * toPixels;
    const cv::Vec3d c1(m(0, 0), m(1, 0), m(2, 0)), c2(m(0, 1), m(1, 1), m(2, 1)),
        c3(m(0, 2), m(1, 2), m(2, 2));
    const double scale = 2.0 / (cv::norm(c1) + cv::norm(c2));
    if (!std::isfinite(scale) || scale <= 0)
        return false;
    const cv::Vec3d x = c1 * scale, y = c2 * scale;
    const cv::Matx33d guess(x[0], y[0], x[1] * y[2] - x[2] * y[1], x[1], y[1],
                            x[2] * y[0] - x[0] * y[2], x[2], y[2], x[0] * y[1] - x[1] * y[0]);
    cv::Mat u, sv, vt;
    cv::SVDecomp(cv::Mat(guess), sv, u, vt);
    cv::Mat rotation = u * vt; // the nearest true rotation
    if (cv::determinant(rotation) < 0)
        return false;
    cv::Mat rvec;
    cv::Rodrigues(rotation, rvec);
    return refinePose(camera, object, image,
                      cv::Vec3d(rvec.at<double>(0), rvec.at<double>(1), rvec.at<double>(2)),
                      c3 * scale, pose);
}

bool refinePose(const CameraIntrinsics& camera, const std::vector<cv::Point3d>& object,
                const std::vector<cv::Point2d>& image, const cv::Vec3d& rvec,
                const cv::Vec3d& tvec, CameraPose& pose) {
    cv::Mat r64 = (cv::Mat_<double>(3, 1) << rvec[0], rvec[1], rvec[2]);
    cv::Mat t64 = (cv::Mat_<double>(3, 1) << tvec[0], tvec[1], tvec[2]);
    try {
        cv::solvePnPRefineLM(object, image, camera.matrix(), cv::noArray(), r64, t64);
    } catch (const cv::Exception&) {
        return false;
    }
    cv::Matx33d r;
    cv::Rodrigues(r64, r);
    const cv::Vec3d t(t64.at<double>(0), t64.at<double>(1), t64.at<double>(2));
    // in front of the camera, and the camera on the printed side: the page normal (into the
    // page, +z) faces away from it
    if (!(t[2] > 0) || (r * cv::Vec3d(0, 0, 1)).dot(t) <= 0)
        return false;
    std::vector<cv::Point2d> back;
    cv::projectPoints(object, r64, t64, camera.matrix(), cv::noArray(), back);
    double error = 0;
    for (size_t i = 0; i < back.size(); ++i)
        error = std::max(error, cv::norm(back[i] - image[i]));
    if (!std::isfinite(error))
        return false;
    pose.rvec = cv::Vec3d(r64.at<double>(0), r64.at<double>(1), r64.at<double>(2));
    pose.tvec = t;
    pose.position = EngineFromPage * (-(r.t() * t));
    pose.rotation = EngineFromPage * r.t() * CvFromEngineCamera;
    pose.reprojectionError = error;
    return true;
}

cv::Point2d projectTargetPoint(const CameraIntrinsics& camera, const CameraPose& pose,
                               const cv::Vec3d& targetPoint) {
    // into the camera's engine axes, then OpenCV's, then the picture
    const cv::Vec3d local = pose.rotation.t() * (targetPoint - pose.position);
    const cv::Vec3d cv = CvFromEngineCamera * local;
    return {camera.fx * cv[0] / cv[2] + camera.cx, camera.fy * cv[1] / cv[2] + camera.cy};
}

} // namespace bv
