/*
 * Makes synthetic camera pictures of a page and scores cut-out pages against each other. A view
 * becomes a page-to-picture homography; photograph() draws the page through it over the desk and
 * keeps the homography and the page's corners beside the pixels. trueRectification() starts from
 * those corners, and psnr() compares two images under a mask such as innerMask() makes.
 * randomView() tries poses with the same homography before anything is drawn. The corner order is
 * shared: top-left, top-right, bottom-left, bottom-right.
 */
#include "tests/capture/support/CapturePictures.h"

#include "tests/ar/support/SyntheticScene.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace bvtest {

cv::Matx33d cameraHomography(cv::Size pageSize, const CameraView& view, cv::Size pictureSize) {
    // Half the picture height over the tangent of half the vertical angle: 480 rows at 60 degrees
    // give 240 / tan(30) = 415.7 pixels.
    const double f = pictureSize.height * 0.5 / std::tan(view.fovDeg * CV_PI / 360.0);
    const double aspect = double(pageSize.height) / pageSize.width;
    // page pixels -> page plane: one unit wide, x right, y down, centred
    const cv::Matx33d toPlane(1.0 / pageSize.width, 0, -0.5, 0, 1.0 / pageSize.width, -0.5 * aspect,
                              0, 0, 1);
    const double roll = view.rollDeg * CV_PI / 180.0;
    const cv::Matx33d rollR(std::cos(roll), -std::sin(roll), 0, std::sin(roll), std::cos(roll), 0,
                            0, 0, 1);
    const double dir = view.tiltDirectionDeg * CV_PI / 180.0;
    cv::Matx33d tiltR;
    cv::Rodrigues(cv::Vec3d(std::cos(dir), std::sin(dir), 0) * (view.tiltDeg * CV_PI / 180.0),
                  tiltR);
    // Roll first, then tilt: the tilt axis stays fixed to the camera's axes and does not turn with
    // the page.
    const cv::Matx33d r = tiltR * rollR;
    // The page is one unit wide, so f / distance is its straight-on width in pixels: 0.6 of 640 is
    // 384, and 415.7 / 384 puts it 1.083 units away.
    const double distance = f / (view.pageWidthShare * pictureSize.width);
    const cv::Matx33d k(f, 0, pictureSize.width * 0.5, 0, f, pictureSize.height * 0.5, 0, 0, 1);
    // Page points have z = 0, so the rotation's third column drops out and the translation takes
    // its place.
    const cv::Matx33d extrinsic(r(0, 0), r(0, 1), view.offset.x, r(1, 0), r(1, 1), view.offset.y,
                                r(2, 0), r(2, 1), distance);
    return k * extrinsic * toPlane;
}

static std::array<cv::Point2f, 4> cornersOf(const cv::Matx33d& h, cv::Size page) {
    std::vector<cv::Point2f> in{{0, 0},
                                {float(page.width), 0},
                                {0, float(page.height)},
                                {float(page.width), float(page.height)}},
        out;
    cv::perspectiveTransform(in, out, cv::Mat(h));
    return {out[0], out[1], out[2], out[3]};
}

CameraPicture photograph(const cv::Mat& page, const cv::Mat& desk, const CameraView& view,
                         uint64_t noiseSeed, cv::Size size) {
    CameraPicture pic;
    pic.homography = cameraHomography(page.size(), view, size);
    pic.corners = cornersOf(pic.homography, page.size());
    for (const auto& c : pic.corners)
        pic.inside = pic.inside && c.x >= 0 && c.y >= 0 && c.x < size.width && c.y < size.height;

    // drawn at twice the size and averaged down, so edges are smooth as a camera's are
    const cv::Size big(size.width * 2, size.height * 2);
    // (pixel centres at whole coordinates: picture pixel x covers big pixels 2x and 2x + 1)
    const cv::Matx33d toBig = cv::Matx33d(2, 0, 0.5, 0, 2, 0.5, 0, 0, 1) * pic.homography;
    cv::Mat canvas, warped, mask;
    cv::resize(desk, canvas, big, 0, 0, cv::INTER_LINEAR);
    cv::warpPerspective(page, warped, toBig, big, cv::INTER_AREA);
    // A white page through the same transform gives the page's coverage of each big pixel, partial
    // along its outline.
    cv::warpPerspective(cv::Mat(page.size(), CV_8U, cv::Scalar(255)), mask, toBig, big,
                        cv::INTER_LINEAR);
    cv::Mat alpha, w32, c32;
    mask.convertTo(alpha, CV_32F, 1.0 / 255);
    cv::cvtColor(alpha, alpha, cv::COLOR_GRAY2RGB);
    warped.convertTo(w32, CV_32FC3);
    canvas.convertTo(c32, CV_32FC3);
    // Scalar::all matters: a bare 1.0 would become a scalar with just its first channel set, and
    // green and blue would blend wrongly.
    cv::Mat blended = w32.mul(alpha) + c32.mul(cv::Scalar::all(1.0) - alpha), small;
    cv::resize(blended, small, size, 0, 0, cv::INTER_AREA);
    // The look is applied while the values are still floats; the conversion after it rounds and
    // clips to 0..255 once.
    bv::artest::applyCameraLook(small, view.gain, view.gradient, view.blur, view.noise, noiseSeed);
    small.convertTo(pic.rgb, CV_8UC3);
    return pic;
}

CameraView randomView(cv::RNG& rng, double maxTiltDeg, cv::Size size) {
    CameraView v;
    v.tiltDeg = rng.uniform(0.0, maxTiltDeg);
    v.tiltDirectionDeg = rng.uniform(0.0, 360.0);
    v.rollDeg = rng.uniform(-25.0, 25.0);
    v.blur = rng.uniform(0.0, 1.2);
    v.noise = rng.uniform(1.0, 4.0);
    v.gain = rng.uniform(0.7, 1.1);
    v.gradient = rng.uniform(-0.3, 0.3);
    v.pageWidthShare = rng.uniform(0.55, 0.8);
    const cv::Size page(2000, 1351);
    // A retry redraws the offset but keeps tilt and roll. After every ten misses the page also
    // shrinks by 7 percent, say 0.8 to 0.744, to make room. Sixty misses end in a centred page at
    // half the picture's width.
    for (int attempt = 0; attempt < 60; ++attempt) {
        v.offset = {rng.uniform(-0.25, 0.25), rng.uniform(-0.15, 0.15)};
        auto c = cornersOf(cameraHomography(page, v, size), page);
        bool ok = true;
        for (const auto& p : c)
            ok = ok && p.x > 8 && p.y > 8 && p.x < size.width - 8 && p.y < size.height - 8;
        if (ok)
            return v;
        if (attempt % 10 == 9)
            v.pageWidthShare *= 0.93;
    }
    v.offset = {};
    v.pageWidthShare = 0.5;
    return v;
}

cv::Mat trueRectification(const CameraPicture& picture, bv::Rect r, cv::Size screen, float tw,
                          float th, cv::Size size, const std::array<cv::Point2f, 4>* corners) {
    const double s = r.width / picture.rgb.cols;
    // The rectangle counts y from the bottom of the screen, while picture rows count from the top.
    const double top = screen.height - r.y - r.height; // the picture's top row on screen
    // picture pixel centres onto screen pixel centres
    const cv::Matx33d toScreen(s, 0, r.x + 0.5 * s - 0.5, 0, s, top + 0.5 * s - 0.5, 0, 0, 1);
    std::vector<cv::Point2f> on;
    for (const auto& c : corners ? *corners : picture.corners) {
        cv::Vec3d p = toScreen * cv::Vec3d(c.x, c.y, 1);
        on.emplace_back(float(p[0] / p[2]), float(p[1] / p[2]));
    }
    std::vector<cv::Point2f> dst{{0, 0}, {tw, 0}, {0, th}, {tw, th}};
    // Read right to left: picture to screen, then screen to page. Joined into one matrix, they
    // resample the picture once.
    cv::Matx33d m = cv::Matx33d(cv::getPerspectiveTransform(on, dst)) * toScreen;
    cv::Mat rgba, out;
    // Picture pixels get alpha 255 here; the warp fills what lies outside the picture with zeros,
    // which is transparent black.
    cv::cvtColor(picture.rgb, rgba, cv::COLOR_RGB2RGBA);
    cv::warpPerspective(rgba, out, m, size);
    return out;
}

cv::Mat innerMask(cv::Size size, int w, int h, int margin) {
    cv::Mat mask(size, CV_8U, cv::Scalar(0));
    cv::Rect inner(margin, margin, std::max(0, w - 2 * margin), std::max(0, h - 2 * margin));
    // The intersection keeps the rectangle inside the mask, and a margin too big for w or h leaves
    // the mask empty.
    mask(inner & cv::Rect(0, 0, size.width, size.height)) = 255;
    return mask;
}

double psnr(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask) {
    CV_Assert(a.size() == b.size() && a.type() == b.type());
    double sum = 0;
    long long n = 0;
    const int ch = std::min(3, a.channels());
    for (int y = 0; y < a.rows; ++y) {
        const uint8_t* pa = a.ptr<uint8_t>(y);
        const uint8_t* pb = b.ptr<uint8_t>(y);
        const uint8_t* pm = mask.ptr<uint8_t>(y);
        for (int x = 0; x < a.cols; ++x) {
            if (!pm[x])
                continue;
            for (int c = 0; c < ch; ++c) {
                double d = double(pa[x * a.channels() + c]) - pb[x * b.channels() + c];
                sum += d * d;
            }
            n += ch;
        }
    }
    // An empty mask scores 0, the reading of a very bad match, so a comparison of nothing cannot
    // pass for a good one.
    if (n == 0)
        return 0;
    double mse = sum / double(n);
    // Identical pixels would divide by zero, so they score 99. A mean squared error of 65.025
    // gives 30 dB.
    return mse <= 1e-12 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace bvtest
