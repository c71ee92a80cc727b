/*
 * Measures directional blur from gradient energy and undoes part of it by shrinking a picture
 * along the blur. The direction and strength that measureSmear finds are meant to feed
 * squeezeAlong, which also returns the map back to the original picture.
 */
#include "engine/ar/MotionSmear.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace bv {

MotionSmear measureSmear(const cv::Mat& lines) {
    CV_Assert(lines.type() == CV_8UC1);
    MotionSmear smear;
    if (lines.cols < 8 || lines.rows < 8)
        return smear;
    // half size is plenty for a smear of several pixels, and a quarter of the cost
    cv::Mat half, gx, gy;
    cv::resize(lines, half, cv::Size(lines.cols / 2, lines.rows / 2), 0, 0, cv::INTER_AREA);
    cv::Sobel(half, gx, CV_32F, 1, 0);
    cv::Sobel(half, gy, CV_32F, 0, 1);
    const double jxx = gx.dot(gx), jyy = gy.dot(gy), jxy = gx.dot(gy);
    const double trace = jxx + jyy;
    const double spread = std::sqrt((jxx - jyy) * (jxx - jyy) + 4 * jxy * jxy);
    // The eigenvalues of the 2x2 structure tensor. With jxx = 9, jyy = 1 and jxy = 0 they are 9
    // and 1, so the anisotropy is 0.11 and the direction is 90 degrees, vertical motion.
    const double strong = 0.5 * (trace + spread), weak = 0.5 * (trace - spread);
    if (!(strong > 0))
        return smear; // a flat picture: nothing to say
    smear.anisotropy = float(std::max(0.0, weak) / strong);
    // the strongest gradients lie across the motion
    smear.directionRad = float(0.5 * std::atan2(2 * jxy, jxx - jyy) + CV_PI / 2);
    return smear;
}

void squeezeAlong(const cv::Mat& picture, const MotionSmear& smear, float factor, cv::Mat& squeezed,
                  cv::Matx22f& toPicture, cv::Point2f& origin) {
    const float c = std::cos(smear.directionRad), s = std::sin(smear.directionRad);
    const cv::Matx22f rotate(c, s, -s, c); // picture axes -> along and across the motion
    // Turns the motion onto the x axis, shrinks x, then turns back. A factor below 1 counts as 1,
    // so the picture is never stretched.
    const cv::Matx22f squeeze =
        rotate.t() * cv::Matx22f(1.0f / std::max(1.0f, factor), 0, 0, 1) * rotate;
    cv::Point2f lo(FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX);
    const float w = float(picture.cols), h = float(picture.rows);
    for (const cv::Vec2f corner :
         {cv::Vec2f(0, 0), cv::Vec2f(w, 0), cv::Vec2f(0, h), cv::Vec2f(w, h)}) {
        const cv::Vec2f q = squeeze * corner;
        lo = {std::min(lo.x, q[0]), std::min(lo.y, q[1])};
        hi = {std::max(hi.x, q[0]), std::max(hi.y, q[1])};
    }
    // Subtracting the box's low corner keeps the turned picture's corners from falling at negative
    // coordinates.
    const cv::Matx23f warp(squeeze(0, 0), squeeze(0, 1), -lo.x, squeeze(1, 0), squeeze(1, 1),
                           -lo.y);
    cv::warpAffine(picture, squeezed, warp,
                   cv::Size(int(std::ceil(hi.x - lo.x)), int(std::ceil(hi.y - lo.y))),
                   cv::INTER_AREA, cv::BORDER_CONSTANT, cv::Scalar(255));
    toPicture = squeeze.inv();
    // The result's (0, 0) is `lo` in squeezed coordinates, so mapping it back gives the origin.
    const cv::Vec2f o = toPicture * cv::Vec2f(lo.x, lo.y);
    origin = {o[0], o[1]};
}

} // namespace bv
