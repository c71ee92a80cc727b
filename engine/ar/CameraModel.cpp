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

namespace {

// `pose` from OpenCV's rotation and translation, unless the page is behind the camera or shows it
// its unprinted side.
bool poseFrom(const CameraIntrinsics& camera, const std::vector<cv::Point3d>& object,
              const std::vector<cv::Point2d>& image, const cv::Mat& r64, const cv::Mat& t64,
              CameraPose& pose) {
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

std::vector<cv::Point3d> pageCornerPoints(float width, float height) {
    const double hw = width * 0.5, hh = height * 0.5;
    return {{-hw, -hh, 0}, {hw, -hh, 0}, {-hw, hh, 0}, {hw, hh, 0}};
}

// focal lengths beyond a field of view of 10 to 150 degrees are no camera's
constexpr double MinFocalShare = 0.134, MaxFocalShare = 5.7; // of the picture height

} // namespace

bool refinePose(const CameraIntrinsics& camera, const std::vector<cv::Point3d>& object,
                const std::vector<cv::Point2d>& image, const cv::Vec3d& rvec, const cv::Vec3d& tvec,
                CameraPose& pose) {
    cv::Mat r64 = (cv::Mat_<double>(3, 1) << rvec[0], rvec[1], rvec[2]);
    cv::Mat t64 = (cv::Mat_<double>(3, 1) << tvec[0], tvec[1], tvec[2]);
    try {
        cv::solvePnPRefineLM(object, image, camera.matrix(), cv::noArray(), r64, t64);
    } catch (const cv::Exception&) {
        return false;
    }
    return poseFrom(camera, object, image, r64, t64, pose);
}

bool refinePoseAndFocal(CameraIntrinsics& camera, double logFocalSigma, double cornerSigma,
                        const std::array<cv::Point2f, 4>& corners, float width, float height,
                        CameraPose& pose, double* logFocalSigmaAfter) {
    if (!camera.valid() || !(width > 0) || !(height > 0) || !(cornerSigma > 0))
        return false;
    const std::vector<cv::Point3d> object = pageCornerPoints(width, height);
    const std::vector<cv::Point2d> image(corners.begin(), corners.end());
    const bool free = logFocalSigma > 0;
    const int n = free ? 7 : 6;       // rotation, translation, log of the focal length
    const int m = 8 + (free ? 1 : 0); // corner residuals, and what was known of the focal
    const double prior = std::log(camera.fy);
    const double lo = std::log(MinFocalShare * camera.frameSize.height),
                 hi = std::log(MaxFocalShare * camera.frameSize.height);

    cv::Matx<double, 7, 1> x(pose.rvec[0], pose.rvec[1], pose.rvec[2], pose.tvec[0], pose.tvec[1],
                             pose.tvec[2], prior);
    auto evaluate = [&](const cv::Matx<double, 7, 1>& at, cv::Mat& residual, cv::Mat* jacobian) {
        const double f = std::exp(at(6));
        const cv::Matx33d k(f, 0, camera.cx, 0, f, camera.cy, 0, 0, 1);
        const cv::Mat r64 = (cv::Mat_<double>(3, 1) << at(0), at(1), at(2));
        const cv::Mat t64 = (cv::Mat_<double>(3, 1) << at(3), at(4), at(5));
        std::vector<cv::Point2d> projected;
        cv::Mat d;
        if (jacobian)
            cv::projectPoints(object, r64, t64, k, cv::noArray(), projected, d);
        else
            cv::projectPoints(object, r64, t64, k, cv::noArray(), projected);
        residual.create(m, 1, CV_64F);
        for (int i = 0; i < 4; ++i) {
            residual.at<double>(2 * i) =
                (projected[size_t(i)].x - image[size_t(i)].x) / cornerSigma;
            residual.at<double>(2 * i + 1) =
                (projected[size_t(i)].y - image[size_t(i)].y) / cornerSigma;
        }
        if (free)
            residual.at<double>(8) = (at(6) - prior) / logFocalSigma;
        if (!jacobian)
            return;
        jacobian->create(m, n, CV_64F);
        *jacobian = 0.0;
        for (int row = 0; row < 8; ++row) {
            for (int c = 0; c < 6; ++c)
                jacobian->at<double>(row, c) = d.at<double>(row, c) / cornerSigma;
            if (free) // fx and fy move together
                jacobian->at<double>(row, 6) =
                    f * (d.at<double>(row, 6) + d.at<double>(row, 7)) / cornerSigma;
        }
        if (free)
            jacobian->at<double>(8, 6) = 1.0 / logFocalSigma;
    };

    cv::Mat residual, jacobian, normal;
    double lambda = 1e-3;
    try {
        evaluate(x, residual, &jacobian);
        double cost = residual.dot(residual);
        // a page seen at a small slant leaves the focal length and the distance a long, narrow
        // valley to walk down: tens of steps, a hundred or more from a guess far off (each a few
        // microseconds); a cap of forty stopped a 40-degree lens at 35 with corners half a pixel
        // off
        for (int iteration = 0; iteration < 400; ++iteration) {
            normal = jacobian.t() * jacobian;
            const cv::Mat gradient = jacobian.t() * residual;
            cv::Mat damped = normal.clone();
            for (int i = 0; i < n; ++i)
                damped.at<double>(i, i) += lambda * std::max(normal.at<double>(i, i), 1e-12);
            cv::Mat step;
            if (!cv::solve(damped, -gradient, step, cv::DECOMP_CHOLESKY)) {
                lambda *= 10;
                continue;
            }
            cv::Matx<double, 7, 1> next = x;
            for (int i = 0; i < n; ++i)
                next(i) += step.at<double>(i);
            next(6) = std::clamp(next(6), lo, hi);
            cv::Mat r2;
            evaluate(next, r2, nullptr);
            const double nextCost = r2.dot(r2);
            if (std::isfinite(nextCost) && nextCost < cost) {
                const bool converged = cost - nextCost < 1e-10 * (1 + cost);
                x = next;
                cost = nextCost;
                evaluate(x, residual, &jacobian);
                lambda = std::max(lambda * 0.1, 1e-9);
                if (converged)
                    break;
            } else {
                lambda *= 10;
                if (lambda > 1e8)
                    break;
            }
        }
        normal = jacobian.t() * jacobian;
    } catch (const cv::Exception&) {
        return false;
    }
    CameraIntrinsics fitted = camera;
    fitted.fx = fitted.fy = std::exp(x(6));
    const cv::Mat r64 = (cv::Mat_<double>(3, 1) << x(0), x(1), x(2));
    const cv::Mat t64 = (cv::Mat_<double>(3, 1) << x(3), x(4), x(5));
    CameraPose fittedPose;
    if (!poseFrom(fitted, object, image, r64, t64, fittedPose))
        return false;
    if (logFocalSigmaAfter) {
        *logFocalSigmaAfter = 0;
        cv::Mat covariance;
        if (free && cv::invert(normal, covariance, cv::DECOMP_SVD) > 0) {
            const double v = covariance.at<double>(6, 6);
            *logFocalSigmaAfter = v > 0 && std::isfinite(v) ? std::sqrt(v) : logFocalSigma;
        }
    }
    camera = fitted;
    pose = fittedPose;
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
