#pragma once
// Points through a homography, the one small piece of geometry every part of the tracker needs.

#include <opencv2/core.hpp>

namespace bv {

// `h` applied to `p`; `w`, when given, receives the homogeneous scale (negative or zero: the
// point lies behind the camera or on the horizon).
inline cv::Point2f project(const cv::Matx33d& h, cv::Point2f p, double* w = nullptr) {
    const double x = h(0, 0) * p.x + h(0, 1) * p.y + h(0, 2);
    const double y = h(1, 0) * p.x + h(1, 1) * p.y + h(1, 2);
    const double z = h(2, 0) * p.x + h(2, 1) * p.y + h(2, 2);
    if (w)
        *w = z;
    return cv::Point2f(float(x / z), float(y / z));
}

} // namespace bv
