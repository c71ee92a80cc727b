#pragma once
// Pages photographed under colored light, and how far a saved coloring's colors are from the
// page's true ones: CIEDE2000 over the unpainted paper and over the painted regions.

#include <opencv2/core.hpp>

namespace brimvale {
class CaptureRunner;
}

namespace bvtest {

// CIEDE2000 between two sRGB colors (8 bits per channel, D65).
double ciede2000(const cv::Vec3b& rgbA, const cv::Vec3b& rgbB);

struct Light {
    const char* name;
    cv::Vec3d color; // linear-light multiplier per channel
    double exposure; // overall
};

// `rgb` (8-bit sRGB) as it looks under `light`, with a little flare lifting the blacks.
cv::Mat underLight(const cv::Mat& rgb, const Light& light);

struct ColorError {
    bool measured = false;
    double paper = 0, painted = 0; // median CIEDE2000
    double paperP90 = 0, paintedP90 = 0;
};

// The colors of `saved` (2000 x 1351 RGBA, the page's corner at (2000, 1351)) against the
// colored page `truthRgb` (any size, same aspect), away from the edges between regions.
ColorError colorError(const cv::Mat& saved, const cv::Mat& truthRgb);

} // namespace bvtest

namespace bvtest {

struct LightResult {
    bool captured = false;
    ColorError raw, corrected; // the capture with the camera's colors, and with the true colors
};

// The colored page `coloredRgb` on `deskRgb`, both under `light`, photographed (a slight tilt,
// the camera's noise and uneven light) and captured twice in the AR scene: with raw colors and
// with true colors. Leaves true colors switched on.
LightResult captureUnderLight(brimvale::CaptureRunner& runner, const cv::Mat& coloredRgb,
                              const cv::Mat& deskRgb, const Light& light, uint64_t seed);

} // namespace bvtest
