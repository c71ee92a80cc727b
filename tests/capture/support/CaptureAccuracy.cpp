/*
 * Compares one capture with a picture whose page corners are known exactly, and builds the camera
 * views for such pictures. A measurement pushes the picture, waits for the page, captures it, and
 * then follows each corner through three coordinate systems: camera pixels, screen pixels and the
 * saved page. The error is split into the tracker's share and the projection's share, so a bad
 * result can be traced to its stage. On request the saved file is also read back and registered
 * against rectified pictures by phase correlation.
 */
#include "tests/capture/support/CaptureAccuracy.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/capture/Brimvale.h"
#include "app/capture/CaptureRunner.h"
#include "engine/ar/ArSystem.h"
#include "engine/ar/ImageTargetBehaviour.h"
#include "engine/core/Engine.h"
#include "engine/image/Image.h"
#include "engine/image/ImageCodec.h"
#include "engine/render/Screen.h"

namespace bvtest {
namespace {

// Size of the saved coloring. The same numbers stand as literals in viewAtTilt and in the check of
// the loaded file, so they must change together.
constexpr float PageW = 2000, PageH = 1351;

// Maps a point through a homography, with the divide that perspective needs. The point must not
// lie on the line that m sends to infinity, where q[2] is 0.
cv::Point2d apply(const cv::Matx33d& m, cv::Point2d p) {
    const cv::Vec3d q = m * cv::Vec3d(p.x, p.y, 1);
    return {q[0] / q[2], q[1] / q[2]};
}

} // namespace

// Dividing by 360 halves the angle and turns it into radians in one go. The aspect ratio applies
// to the tangent, not to the angle: 60 degrees across at 640 x 480 gives tan 30 * 0.75 = 0.433, so
// about 46.8 degrees and not 45.
double verticalFov(double horizontalDeg, cv::Size size) {
    const double h = std::tan(horizontalDeg * CV_PI / 360.0) * size.height / size.width;
    return 2.0 * std::atan(h) * 180.0 / CV_PI;
}

// Draws offsets until all four page corners fall inside the picture, keeping the tilt fixed and
// giving up page size instead. The number of draws taken from rng varies with the attempts, so
// later values from the same generator depend on this view too.
CameraView viewAtTilt(cv::RNG& rng, double tiltDeg, double fovDeg, cv::Size size) {
    CameraView v = randomView(rng, 0.0, size);
    v.fovDeg = fovDeg;
    v.tiltDeg = tiltDeg;
    v.tiltDirectionDeg = rng.uniform(0.0, 360.0);
    v.pageWidthShare = rng.uniform(0.55, 0.8);
    const cv::Size page(2000, 1351);
    for (int attempt = 0; attempt < 200; ++attempt) {
        v.offset = {rng.uniform(-0.25, 0.25), rng.uniform(-0.15, 0.15)};
        std::vector<cv::Point2f> in{{0, 0}, {2000, 0}, {0, 1351}, {2000, 1351}}, out;
        cv::perspectiveTransform(in, out, cv::Mat(cameraHomography(page, v, size)));
        bool ok = true;
        // The margin of 8 pixels keeps the page's edges clear of the picture's border.
        for (const auto& p : out)
            ok = ok && p.x > 8 && p.y > 8 && p.x < size.width - 8 && p.y < size.height - 8;
        if (ok)
            return v;
        // Every tenth miss makes the page 7 percent smaller. After all 200 attempts its share is
        // down to about 0.23 of the drawn one.
        if (attempt % 10 == 9)
            v.pageWidthShare *= 0.93;
    }
    // Nothing fitted: the page is centred at its last, smallest size, and this view is returned
    // without another check.
    v.offset = {};
    return v;
}

// Both pictures must cover the whole 2000 x 1351 area, because the patches are cut at fixed
// places; the assertion only compares the two with each other.
double patchOffset(const cv::Mat& a, const cv::Mat& b) {
    CV_Assert(a.size() == b.size() && a.type() == CV_8UC4 && b.type() == CV_8UC4);
    constexpr int Patch = 256, Inset = 64;
    const cv::Point at[4] = {{Inset, Inset},
                             {int(PageW) - Inset - Patch, Inset},
                             {Inset, int(PageH) - Inset - Patch},
                             {int(PageW) - Inset - Patch, int(PageH) - Inset - Patch}};
    cv::Mat window;
    // Phase correlation treats a patch as repeating, so its cut edges would act as strong false
    // detail; the window fades them out. Its type has to match the converted patches.
    cv::createHanningWindow(window, {Patch, Patch}, CV_64F);
    double worst = 0;
    for (const cv::Point& p : at) {
        cv::Mat ga, gb, fa, fb;
        cv::cvtColor(a(cv::Rect(p, cv::Size(Patch, Patch))), ga, cv::COLOR_RGBA2GRAY);
        cv::cvtColor(b(cv::Rect(p, cv::Size(Patch, Patch))), gb, cv::COLOR_RGBA2GRAY);
        ga.convertTo(fa, CV_64F);
        gb.convertTo(fb, CV_64F);
        const cv::Point2d shift = cv::phaseCorrelate(fa, fb, window);
        // The largest shift is kept, not the mean, so an error at a single corner is not averaged
        // away.
        worst = std::max(worst, std::hypot(shift.x, shift.y));
    }
    return worst;
}

CaptureAccuracy measureCapture(brimvale::CaptureRunner& runner, const CameraPicture& picture,
                               bool measureFile) {
    CaptureAccuracy r;
    bv::Image img(picture.rgb.cols, picture.rgb.rows, 3);
    // Copied row by row because a cv::Mat may have padding between rows.
    for (int y = 0; y < img.height; ++y)
        std::memcpy(img.row(y), picture.rgb.ptr(y), img.rowBytes());
    runner.pushPicture(img);
    bv::ImageTargetBehaviour* target = runner.waitForPage(10);
    if (!target)
        return r;
    r.found = true;
    brimvale::Brimvale* b = runner.brimvale();
    // Returning here leaves the offsets at their default of 0, which then means not measured
    // rather than exact.
    if (!b || !runner.capture())
        return r;
    const brimvale::Brimvale::Outcome& o = b->lastOutcome();
    r.dino = o.dino;
    r.saved = o.saved;
    r.file = o.file;

    bv::ArSystem* ar = runner.engine().subsystem<bv::ArSystem>();
    r.estimatedVerticalFovDeg = ar->estimatedVerticalFovDeg();
    const bv::Rect rect = ar->pictureScreenRect();
    const cv::Size screen(bv::Screen::width(), bv::Screen::height());
    // Screen pixels per camera pixel, taken from the width and used for both axes. The rectangle
    // counts y from the bottom, so top flips it: 640 x 480 drawn as 1280 x 960 at y = -120 on a
    // 720-pixel-high screen gives s = 2 and top = -120.
    const double s = rect.width / picture.rgb.cols;
    const double top = screen.height - rect.y - rect.height;
    // the capture's corners, as it gave them to the warp, and the true ones, both in the screen
    // picture's pixel-centre coordinates from the top
    const std::array<float, 8>& used = o.source;
    std::vector<cv::Point2f> source, truth;
    for (size_t i = 0; i < 4; ++i) {
        source.emplace_back(used[2 * i], used[2 * i + 1]);
        const cv::Point2f c = picture.corners[i];
        // The half pixels go from pixel centres to edges before scaling and back afterwards: with
        // s = 2 and rect.x = 0, camera x 10 becomes 20.5.
        truth.emplace_back(float(rect.x + (c.x + 0.5) * s - 0.5),
                           float(top + (c.y + 0.5) * s - 0.5));
    }
    // Corners are paired by index, so every list here keeps the order top-left, top-right,
    // bottom-left, bottom-right.
    const std::vector<cv::Point2f> page{{0, 0}, {PageW, 0}, {0, PageH}, {PageW, PageH}};
    const cv::Matx33d saved(cv::getPerspectiveTransform(source, page));
    std::vector<cv::Point2f> trackedCorners, trueCorners;
    for (size_t i = 0; i < 4; ++i) {
        trackedCorners.emplace_back(target->pictureCorners()[i].x, target->pictureCorners()[i].y);
        trueCorners.push_back(picture.corners[i]);
    }
    // Works straight from camera pixels, leaving out the screen and the projection, so its offsets
    // show what the tracker alone would cost.
    const cv::Matx33d fromTracker(cv::getPerspectiveTransform(trackedCorners, page));
    const cv::Matx33d fromTruth(cv::getPerspectiveTransform(trueCorners, page));
    for (size_t i = 0; i < 4; ++i) {
        r.coloringAt[i] = cv::norm(apply(saved, truth[i]) - cv::Point2d(page[i]));
        r.coloringOffset = std::max(r.coloringOffset, r.coloringAt[i]);
        r.trackerColoringAt[i] =
            cv::norm(apply(fromTracker, trueCorners[i]) - cv::Point2d(page[i]));
        r.trackerError[i] = trackedCorners[i] - trueCorners[i];
        // the coloring's pixels per camera pixel at the corner, along the worse direction
        const cv::Point2d c(trueCorners[i]);
        // Steps half a camera pixel to each side of the corner, because under perspective the
        // scale changes across the page.
        r.scaleAt[i] = std::max(cv::norm(apply(fromTruth, c + cv::Point2d(0.5, 0)) -
                                         apply(fromTruth, c - cv::Point2d(0.5, 0))),
                                cv::norm(apply(fromTruth, c + cv::Point2d(0, 0.5)) -
                                         apply(fromTruth, c - cv::Point2d(0, 0.5))));
        // where the target's corner is drawn, against where the page's corner is seen
        const bv::Vec3 p = b->points[i];
        // Both points are measured from the picture's top-left edge in screen pixels; dividing by
        // s turns their distance into camera pixels.
        const cv::Point2d drawn(p.x - rect.x, screen.height - p.y - top);
        const cv::Point2d seen((picture.corners[i].x + 0.5) * s, (picture.corners[i].y + 0.5) * s);
        r.feetOffset = std::max(r.feetOffset, cv::norm(drawn - seen) / s);
        const bv::Vec2 tracked = target->pictureCorners()[i];
        const cv::Point2d trackedAt((tracked.x + 0.5) * s, (tracked.y + 0.5) * s);
        r.trackerAt[i] = cv::norm(trackedAt - seen) / s;
        // At one corner the feet's offset can't exceed the sum of these two parts, though it can
        // be smaller when they point in opposite ways.
        r.projectionAt[i] = cv::norm(drawn - trackedAt) / s;
        r.trackerOffset = std::max(r.trackerOffset, r.trackerAt[i]);
        r.projectionOffset = std::max(r.projectionOffset, r.projectionAt[i]);
    }
    if (measureFile && o.saved) {
        bv::Image file;
        if (bv::loadImageFile(o.file, file) && file.channels == 4 && file.width == 2000 &&
            file.height == 1351) {
            // Wraps the loaded pixels without copying them, so file must outlive rgba.
            cv::Mat rgba(file.height, file.width, CV_8UC4, file.pixels.data());
            r.fileOffset = patchOffset(rgba, trueRectification(picture, rect, screen));
            std::array<cv::Point2f, 4> cut;
            // Undoes the mapping used for truth above: screen x 20.5 with s = 2 and rect.x = 0
            // goes back to camera x 10.
            for (size_t i = 0; i < 4; ++i)
                cut[i] = cv::Point2f(float((source[i].x + 0.5 - rect.x) / s - 0.5),
                                     float((source[i].y + 0.5 - top) / s - 0.5));
            r.fileAgainstCut = patchOffset(
                rgba, trueRectification(picture, rect, screen, PageW, PageH, {2000, 1351}, &cut));
        }
    }
    return r;
}

} // namespace bvtest
