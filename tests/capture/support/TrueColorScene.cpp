/*
 * Relights images as if under a colored lamp and measures how far a saved page's colors are from
 * the true ones. captureUnderLight() lights page and desk alike, photographs them once, and
 * captures that one picture with raw and then with corrected colors. Both saved files go through
 * colorError(), which samples paper and paint apart and takes medians of ciede2000(). Relighting
 * and color difference share the same conversion to linear light. The raw-color switch is global
 * to the run, so it is put back at the end.
 */
#include "tests/capture/support/TrueColorScene.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bvtest {
namespace {

double toLinear(double v) {
    v /= 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double toSrgb(double l) {
    // Light beyond full white clips here, as an overexposed channel does, and the result stays
    // within a byte.
    l = std::clamp(l, 0.0, 1.0);
    return 255.0 * (l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055);
}

cv::Vec3d lab(const cv::Vec3b& rgb) {
    const double r = toLinear(rgb[0]), g = toLinear(rgb[1]), b = toLinear(rgb[2]);
    // Dividing x and z by the white point makes equal channels come out with a and b at about 0,
    // so greys have almost no chroma.
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) {
        return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double median(std::vector<double>& v, double q = 0.5) {
    if (v.empty())
        return 0;
    // Rounds down: 50 values give index 24 for the median and 44 for q = 0.9. nth_element reorders
    // the caller's vector, which is harmless for repeated calls on the same samples.
    const size_t k = size_t(q * double(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k];
}

} // namespace

double ciede2000(const cv::Vec3b& a, const cv::Vec3b& b) {
    const cv::Vec3d p = lab(a), q = lab(b);
    const double deg = CV_PI / 180.0;
    const double c1 = std::hypot(p[1], p[2]), c2 = std::hypot(q[1], q[2]);
    const double cm = (c1 + c2) / 2, cm7 = std::pow(cm, 7);
    const double g = 0.5 * (1 - std::sqrt(cm7 / (cm7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p[1], a2 = (1 + g) * q[1];
    const double cc1 = std::hypot(a1, p[2]), cc2 = std::hypot(a2, q[2]);
    auto hue = [&](double bb, double aa) {
        if (bb == 0 && aa == 0)
            return 0.0;
        double h = std::atan2(bb, aa) / deg;
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(p[2], a1), h2 = hue(q[2], a2);
    const double dl = q[0] - p[0], dc = cc2 - cc1;
    double dh = 0;
    // A grey has no meaningful hue, so the difference stays 0 if either chroma is 0. Otherwise the
    // short way round is taken: 350 to 10 is -340, which becomes 20.
    if (cc1 * cc2 != 0) {
        dh = h2 - h1;
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dH = 2 * std::sqrt(cc1 * cc2) * std::sin(dh / 2 * deg);
    const double lm = (p[0] + q[0]) / 2, ccm = (cc1 + cc2) / 2;
    // The plain sum serves when one color is grey: its hue is 0, so the sum is the other's hue.
    // Otherwise the mean follows the short arc: 350 and 20 sum to 370, giving 5 and not 185.
    double hm = h1 + h2;
    if (cc1 * cc2 != 0) {
        if (std::fabs(h1 - h2) <= 180)
            hm = (h1 + h2) / 2;
        else
            hm = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos((hm - 30) * deg) + 0.24 * std::cos(2 * hm * deg) +
                     0.32 * std::cos((3 * hm + 6) * deg) - 0.20 * std::cos((4 * hm - 63) * deg);
    const double dTheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
    const double ccm7 = std::pow(ccm, 7);
    const double rc = 2 * std::sqrt(ccm7 / (ccm7 + std::pow(25.0, 7)));
    const double sl = 1 + 0.015 * std::pow(lm - 50, 2) / std::sqrt(20 + std::pow(lm - 50, 2));
    const double sc = 1 + 0.045 * ccm, sh = 1 + 0.015 * ccm * t;
    const double rt = -std::sin(2 * dTheta * deg) * rc;
    return std::sqrt(std::pow(dl / sl, 2) + std::pow(dc / sc, 2) + std::pow(dH / sh, 2) +
                     rt * (dc / sc) * (dH / sh));
}

cv::Mat underLight(const cv::Mat& rgb, const Light& light) {
    CV_Assert(rgb.type() == CV_8UC3);
    // A channel's result depends on its own value alone, so 256 entries per channel cover every
    // pixel. The 0.004 is added after the light is applied, so black comes out as 13 under any
    // light.
    uint8_t table[3][256];
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            table[c][v] =
                uint8_t(std::lround(toSrgb(toLinear(v) * light.color[c] * light.exposure + 0.004)));
    cv::Mat out(rgb.size(), CV_8UC3);
    for (int y = 0; y < rgb.rows; ++y) {
        const uint8_t* in = rgb.ptr<uint8_t>(y);
        uint8_t* o = out.ptr<uint8_t>(y);
        for (int x = 0; x < rgb.cols * 3; ++x)
            o[x] = table[x % 3][in[x]];
    }
    return out;
}

ColorError colorError(const cv::Mat& saved, const cv::Mat& truthRgb) {
    ColorError e;
    if (saved.empty() || saved.type() != CV_8UC4 || truthRgb.empty())
        return e;
    cv::Mat truth;
    // Nearest neighbour invents no blended colors, which would otherwise fall into the wrong class
    // below.
    cv::resize(truthRgb, truth, saved.size(), 0, 0, cv::INTER_NEAREST);
    // paper, line and paint, each away from its edges: a pixel or two of the cut's offset and
    // the camera's blur mix neighbours there
    cv::Mat paper(truth.size(), CV_8U), line(truth.size(), CV_8U);
    for (int y = 0; y < truth.rows; ++y)
        for (int x = 0; x < truth.cols; ++x) {
            const cv::Vec3b& c = truth.at<cv::Vec3b>(y, x);
            paper.at<uint8_t>(y, x) = c[0] >= 250 && c[1] >= 250 && c[2] >= 250 ? 255 : 0;
            line.at<uint8_t>(y, x) = c[0] <= 60 && c[1] <= 60 && c[2] <= 60 ? 255 : 0;
        }
    cv::Mat painted = ~(paper | line);
    // A 25-pixel kernel takes 12 pixels off each side of a region. Erosion does not eat in from
    // the image border, which is why the page's edge is cut off separately.
    const cv::Mat k = cv::getStructuringElement(cv::MORPH_ELLIPSE, {25, 25});
    cv::erode(paper, paper, k);
    cv::erode(painted, painted, k);
    // and away from the page's own edge
    cv::Mat inner(truth.size(), CV_8U, cv::Scalar(0));
    // Needs an image more than 120 pixels wide and high; 2000 x 1351 leaves 1880 x 1231.
    inner(cv::Rect(60, 60, truth.cols - 120, truth.rows - 120)).setTo(255);
    paper &= inner;
    painted &= inner;
    std::vector<double> onPaper, onPaint;
    for (int y = 0; y < truth.rows; y += 5)
        for (int x = 0; x < truth.cols; x += 5) {
            const cv::Vec4b& s = saved.at<cv::Vec4b>(y, x);
            const cv::Vec3b got(s[0], s[1], s[2]);
            if (paper.at<uint8_t>(y, x))
                onPaper.push_back(ciede2000(got, truth.at<cv::Vec3b>(y, x)));
            else if (painted.at<uint8_t>(y, x))
                onPaint.push_back(ciede2000(got, truth.at<cv::Vec3b>(y, x)));
        }
    // Both groups need at least 50 samples, or the result stays unmeasured and its zeros must not
    // be read as a perfect match.
    if (onPaper.size() < 50 || onPaint.size() < 50)
        return e;
    e.measured = true;
    e.paper = median(onPaper);
    e.painted = median(onPaint);
    e.paperP90 = median(onPaper, 0.9);
    e.paintedP90 = median(onPaint, 0.9);
    return e;
}

} // namespace bvtest

#include "app/capture/TrueColors.h"
#include "engine/image/Image.h"
#include "engine/image/ImageCodec.h"
#include "tests/capture/support/CaptureAccuracy.h"
#include "tests/capture/support/CapturePictures.h"

namespace bvtest {

LightResult captureUnderLight(brimvale::CaptureRunner& runner, const cv::Mat& coloredRgb,
                              const cv::Mat& deskRgb, const Light& light, uint64_t seed) {
    LightResult r;
    cv::RNG rng(seed);
    CameraView view = viewAtTilt(rng, 15, 45);
    view.noise = 2;
    view.gradient = 0.15;
    view.blur = 0.6;
    const CameraPicture picture =
        photograph(underLight(coloredRgb, light), underLight(deskRgb, light), view, seed);
    auto saved = [&](bool raw, ColorError& error) {
        brimvale::TrueColors::setRawForRun(raw);
        const CaptureAccuracy a = measureCapture(runner, picture);
        bv::Image file;
        if (!a.saved || !bv::loadImageFile(a.file, file) || file.channels != 4)
            return false;
        // The Mat borrows the file's pixels without copying, so it must not outlive the image. The
        // comparison is with the page before the light fell on it.
        error =
            colorError(cv::Mat(file.height, file.width, CV_8UC4, file.pixels.data()), coloredRgb);
        return error.measured;
    };
    // The same picture serves both runs, so the switch is what differs between them. If the raw
    // run fails, the corrected one is skipped.
    r.captured = saved(true, r.raw) && saved(false, r.corrected);
    // Needed after a failed raw run too, since the second call that would have switched it back
    // did not happen.
    brimvale::TrueColors::setRawForRun(false);
    return r;
}

} // namespace bvtest
