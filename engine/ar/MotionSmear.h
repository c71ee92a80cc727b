#pragma once
// A camera that moves while its shutter is open smears the picture along the motion. In line art
// that shows in the structure tensor of the lines: lines run every way on a page, so a sharp
// picture has about as much gradient along any direction as along any other, and a smear weakens
// the gradients along the motion. `measureSmear` reads how much and which way; `squeezeAlong`
// shrinks a picture along the smear only, which shortens the smear while the detail across it
// stays, so keypoints and descriptors there look like the page's again.

#include <opencv2/core.hpp>

#include <vector>

namespace bv {

struct MotionSmear {
    float anisotropy = 1.0f; // weakest over strongest gradient energy: 1 round, near 0 smeared
    float directionRad = 0;  // of the motion in the picture (x right, y down), modulo pi
};

// `lines`: 8-bit gray, dark lines on white (FeatureExtractor::linesOnly). Measured at half size.
MotionSmear measureSmear(const cv::Mat& lines);

// `picture` squeezed `factor` times along `smear`'s direction. `toPicture` receives the linear
// map from offsets in the result to offsets in `picture`, `origin` where the result's (0, 0)
// lies in `picture` coordinates, so a point p of the result is origin + toPicture * p.
// White fills what lies outside `picture`.
void squeezeAlong(const cv::Mat& picture, const MotionSmear& smear, float factor, cv::Mat& squeezed,
                  cv::Matx22f& toPicture, cv::Point2f& origin);

} // namespace bv
