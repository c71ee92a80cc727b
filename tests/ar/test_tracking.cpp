#include "engine/ar/PageTracker.h"
#include "engine/core/Log.h"
#include "tests/ar/ArFixture.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

namespace bv {
namespace {

using artest::book;

PageCorners truthOf(const artest::SyntheticFrame& frame, int page) {
    return PageRecognizer::corners(frame.homography, book().pages[size_t(page)].size());
}

// A page held in front of a still desk and moved about: turned, tilted, brought closer.
artest::ViewParams sweep(double t) {
    artest::ViewParams v;
    v.pageWidth = 0.55 + 0.25 * t;
    v.rollDeg = -10 + 40 * t;
    v.tiltDeg = 45 * t;
    v.tiltDirectionDeg = 30;
    v.shift = {-60 + 120 * t, 30 - 50 * t};
    v.noiseSigma = 2;
    v.blurSigma = 0.6;
    return v;
}

TEST(Tracking, FollowsAMovingPageAndLosesItWhenItLeaves) {
    PageTracker tracker(book().recognizer);
    const int page = 12;
    const cv::Mat colored = artest::colorIn(book().pages[page], 77);
    const cv::Mat desk = artest::makeDesk({640, 480}, 21);
    const int steps = 40;
    for (int i = 0; i <= steps; ++i) {
        SCOPED_TRACE(i);
        const artest::SyntheticFrame frame =
            artest::renderView(colored, desk, sweep(double(i) / steps), uint64_t(i));
        const auto seen = tracker.process(frame.bgr);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].status, i == 0 ? TrackingStatus::Found : TrackingStatus::Tracked);
        EXPECT_EQ(seen[0].target, page);
        EXPECT_EQ(seen[0].name, "12");
        EXPECT_LE(artest::cornerError(seen[0].corners, truthOf(frame, page)), 3.0);
        EXPECT_TRUE(seen[0].hasPose);
    }
    // the page is taken away: one frame of grace, then lost, once
    EXPECT_TRUE(tracker.process(desk).empty());
    const auto gone = tracker.process(desk);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].status, TrackingStatus::Lost);
    EXPECT_EQ(gone[0].target, page);
    EXPECT_TRUE(tracker.process(desk).empty());
    EXPECT_TRUE(tracker.trackedTargets().empty());
}

TEST(Tracking, AFrameWithoutThePageIsForgivenOnce) {
    PageTracker tracker(book().recognizer);
    artest::ViewParams view;
    view.pageWidth = 0.7;
    const cv::Mat desk = artest::makeDesk({640, 480}, 2);
    const artest::SyntheticFrame frame = artest::renderView(book().pages[3], desk, view, 1);
    ASSERT_EQ(tracker.process(frame.bgr).size(), 1u);
    EXPECT_TRUE(tracker.process(desk).empty()); // a hand over the page
    const auto back = tracker.process(frame.bgr);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].status, TrackingStatus::Tracked); // not found a second time
}

TEST(Tracking, AStillPictureStaysPut) {
    PageTracker tracker(book().recognizer);
    artest::ViewParams view;
    view.pageWidth = 0.65;
    view.tiltDeg = 25;
    const artest::SyntheticFrame frame = artest::renderView(
        artest::colorIn(book().pages[0], 2), artest::makeDesk({640, 480}, 9), view, 4);
    const auto first = tracker.process(frame.bgr);
    ASSERT_EQ(first.size(), 1u);
    // it may settle closer onto the page, and then stays there
    const double firstError = artest::cornerError(first[0].corners, truthOf(frame, 0));
    PageCorners last = first[0].corners;
    for (int i = 0; i < 5; ++i) {
        const auto again = tracker.process(frame.bgr, true, true);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0].status, TrackingStatus::Tracked);
        EXPECT_LE(artest::cornerError(again[0].corners, truthOf(frame, 0)), firstError + 0.1);
        if (i >= 2) {
            EXPECT_LE(artest::cornerError(again[0].corners, last), 0.15);
        }
        last = again[0].corners;
    }
    EXPECT_TRUE(tracker.process(cv::Mat()).empty()); // no picture: nothing to say
    tracker.reset();
    EXPECT_EQ(tracker.process(frame.bgr).at(0).status, TrackingStatus::Found);
}

TEST(Tracking, TwoPagesAreFollowedSideBySide) {
    TrackerSettings settings;
    settings.maxTargets = 2;
    settings.searchEvery = 1;
    PageTracker tracker(book().recognizer, settings);
    artest::ViewParams left, right;
    left.pageWidth = right.pageWidth = 0.48;
    left.shift = {-162, -60};
    right.shift = {162, 60};
    right.rollDeg = 10;
    const artest::SyntheticFrame one =
        artest::renderView(book().pages[5], artest::makeDesk({640, 480}, 1, false), left, 1);
    const artest::SyntheticFrame both = artest::renderView(book().pages[17], one.bgr, right, 2);
    std::map<int, TrackingStatus> last;
    for (int i = 0; i < 4; ++i)
        for (const auto& o : tracker.process(both.bgr)) {
            last[o.target] = o.status;
            const artest::SyntheticFrame& truth = o.target == 5 ? one : both;
            EXPECT_LE(artest::cornerError(o.corners, truthOf(truth, o.target)), 3.0) << o.target;
        }
    ASSERT_EQ(last.size(), 2u) << (last.empty() ? -1 : last.begin()->first);
    EXPECT_EQ(last[5], TrackingStatus::Tracked);
    EXPECT_EQ(last[17], TrackingStatus::Tracked);
}

// The camera pose the tracker reports is the virtual camera's: same place, same axes.
TEST(Tracking, PoseIsTheCamerasPlaceAboveThePage) {
    const int page = 8;
    for (const auto& [tilt, direction, roll] :
         {std::tuple{0.0, 0.0, 0.0}, {40.0, 0.0, 0.0}, {30.0, 120.0, 25.0}}) {
        SCOPED_TRACE(tilt);
        artest::ViewParams view;
        view.pageWidth = 0.6;
        view.tiltDeg = tilt;
        view.tiltDirectionDeg = direction;
        view.rollDeg = roll;
        view.shift = {25, -15};
        const artest::SyntheticFrame frame =
            artest::renderView(book().pages[page], artest::makeDesk({640, 480}, 4), view, 3);
        cv::Matx33d r, k;
        cv::Vec3d t;
        artest::viewPose(view, {640, 480}, r, t, k);
        CameraIntrinsics camera;
        camera.fx = k(0, 0), camera.fy = k(1, 1), camera.cx = k(0, 2), camera.cy = k(1, 2);
        camera.frameSize = {640, 480};
        PageTracker tracker(book().recognizer);
        tracker.setIntrinsics(camera);
        const auto seen = tracker.process(frame.bgr);
        ASSERT_EQ(seen.size(), 1u);
        ASSERT_TRUE(seen[0].hasPose);
        // the truth in the target frame: page plane (x right, y down, z into the page, one unit
        // wide) to x right, z toward the top edge, y out of the page; the target is 2000 wide
        const cv::Vec3d center = -(r.t() * t) * 2000.0;
        const cv::Vec3d expected(center[0], -center[2], -center[1]);
        EXPECT_LE(cv::norm(seen[0].pose.position - expected), 0.01 * cv::norm(expected));
        const cv::Vec3d forward = r.t() * cv::Vec3d(0, 0, 1), up = r.t() * cv::Vec3d(0, -1, 0);
        const cv::Vec3d forwardTarget(forward[0], -forward[2], -forward[1]),
            upTarget(up[0], -up[2], -up[1]);
        const cv::Matx33d& axes = seen[0].pose.rotation;
        EXPECT_GE(cv::Vec3d(axes(0, 2), axes(1, 2), axes(2, 2)).dot(forwardTarget), 0.999);
        EXPECT_GE(cv::Vec3d(axes(0, 1), axes(1, 1), axes(2, 1)).dot(upTarget), 0.999);
        EXPECT_NEAR(cv::determinant(axes), 1.0, 1e-9);
        // and it puts the page's corners back where they were seen
        const float w = 1000, h = 675.5f;
        const cv::Vec3d targetCorners[4] = {{-w, 0, h}, {w, 0, h}, {-w, 0, -h}, {w, 0, -h}};
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(cv::norm(projectTargetPoint(camera, seen[0].pose, targetCorners[c]) -
                               cv::Point2d(seen[0].corners[size_t(c)])),
                      0.75);
    }
}

// Whatever a camera delivers, the tracker answers without crashing: tiny pictures, gray ones,
// ones with alpha, pictures of another depth (logged and ignored), a change of size mid-way.
TEST(Tracking, OddPicturesAreTakenInStride) {
    PageTracker tracker(book().recognizer);
    artest::ViewParams view;
    view.pageWidth = 0.7;
    const artest::SyntheticFrame frame =
        artest::renderView(book().pages[1], artest::makeDesk({640, 480}, 6), view, 2);
    cv::Mat gray, bgra;
    cv::cvtColor(frame.bgr, gray, cv::COLOR_BGR2GRAY);
    cv::cvtColor(frame.bgr, bgra, cv::COLOR_BGR2BGRA);
    EXPECT_EQ(tracker.process(gray).size(), 1u);
    EXPECT_EQ(tracker.process(bgra).at(0).status, TrackingStatus::Tracked);
    {
        LogCapture log;
        EXPECT_TRUE(tracker.process(cv::Mat(480, 640, CV_32FC3, cv::Scalar::all(0.5))).empty());
        EXPECT_EQ(log.lines().size(), 1u);
    }
    // the camera switches to another size: what was followed is lost, and found again there
    cv::Mat half;
    cv::resize(frame.bgr, half, {320, 240}, 0, 0, cv::INTER_AREA);
    const auto switched = tracker.process(half);
    ASSERT_GE(switched.size(), 1u);
    EXPECT_EQ(switched[0].status, TrackingStatus::Lost);
    LogCapture log;
    for (const cv::Mat& odd :
         {cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(9)), cv::Mat(7, 300, CV_8UC1, cv::Scalar(0)),
          cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(255))})
        EXPECT_LE(tracker.process(odd).size(), 1u); // at most the loss of what was followed
    EXPECT_TRUE(log.lines().empty());
}

TEST(Tracking, UncalibratedCameraComesFromTheFieldOfView) {
    const CameraIntrinsics c = CameraIntrinsics::fromVerticalFov({640, 480}, 60);
    EXPECT_NEAR(c.fy, 240 / std::tan(CV_PI / 6), 1e-9);
    EXPECT_EQ(c.fx, c.fy);
    EXPECT_NEAR(c.verticalFovDeg(), 60, 1e-9);
    const CameraIntrinsics half = c.scaledTo({320, 240});
    EXPECT_NEAR(half.verticalFovDeg(), 60, 1e-9);
    EXPECT_NEAR(half.cx, 159.5, 1e-9);
}

} // namespace
} // namespace bv
