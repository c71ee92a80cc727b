#pragma once
// Follows pages from frame to frame. A page is first found by the recognizer; from then on its
// points are followed by pyramidal Lucas-Kanade flow from the previous frame and the homography
// is fitted again to them each frame; every few frames the page's own picture is aligned with the
// frame to take out the drift that flow accumulates. When flow loses the page the recognizer is
// asked again, and only when that fails too (for `lostAfterFrames` frames) is the page lost.
//
// process() is called once per camera frame and reports, per page: Found on the frame it is
// first seen, Tracked on every later frame it is seen, Lost once on the frame it is given up.
// Each report carries the page's corners and homography in the frame and the camera's pose
// relative to the page (engine/ar/CameraModel.h).

#include "engine/ar/CameraModel.h"
#include "engine/ar/PageRecognizer.h"

#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <vector>

namespace bv {

enum class TrackingStatus : uint8_t { Found, Tracked, Lost };

struct TargetObservation {
    int target = -1;  // index into the dataset
    std::string name; // the target's name ("0" ... "19" for the book's pages)
    TrackingStatus status = TrackingStatus::Found;
    PageCorners corners; // top-left, top-right, bottom-left, bottom-right; pixels, origin top-left
    cv::Matx33d homography; // page image pixels -> frame pixels
    bool hasPose = false;
    CameraPose pose; // the camera relative to the page
    // Lost reports repeat the last place the page was seen at
};

struct TrackerSettings {
    int maxTargets = 1;         // pages followed at once
    double verticalFovDeg = 60; // of the camera, unless calibrated intrinsics are given
    int trackPoints = 100;      // points followed per page
    int minTrackedPoints = 16;  // fewer agreeing points and flow has lost the page
    int alignEvery = 4;         // frames between alignments with the page picture (0: never)
    // a page that moved less than steadyMotion frame pixels since the last frame is aligned with
    // this many passes, and corrections above steadyMinCorrection are taken; a photo shown again
    // is aligned so every time, a camera's picture every alignEvery frames
    int steadyAlignPasses = 3; // 0: steady pages are treated like moving ones
    float steadyMotion = 0.5f;
    float steadyMinCorrection = 0.1f;
    // and then aligned densely (PageAligner::polish): a photo each time, a camera's picture once
    // the page has been steady for this many frames and again every as many (0: never)
    int steadyPolish = 15;
    int searchEvery = 10;    // with fewer pages than maxTargets, frames between searches
    int lostAfterFrames = 2; // frames without the page before it is reported lost
    int flowWindow = 15;
    int flowLevels = 3;
};

class PageTracker {
public:
    explicit PageTracker(std::shared_ptr<const PageRecognizer> recognizer,
                         TrackerSettings settings = {});

    // Calibrated intrinsics, for pictures of `camera.frameSize` (scaled to other sizes).
    void setIntrinsics(const CameraIntrinsics& camera);

    // One camera frame: 8-bit BGR, BGRA or gray. An empty picture changes nothing and reports
    // nothing; a picture of another kind is logged and ignored. Without `search` the recognizer
    // is not asked (the slow part): the pages followed are followed, and one that flow loses
    // counts a miss. `still`: the picture is a photo shown again, which is worth aligning with
    // each time until its page's corners settle.
    std::vector<TargetObservation> process(const cv::Mat& picture, bool search = true,
                                           bool still = false);

    // Some page is followed by flow from the last frame: the next frame is a quick one.
    bool following() const;

    // Forgets every page without reporting it lost (a new scene, a new camera).
    void reset();

    std::vector<int> trackedTargets() const;
    const PageRecognizer& recognizer() const { return *recognizer_; }
    const TrackerSettings& settings() const { return settings_; }
    const CameraIntrinsics& intrinsics() const { return intrinsics_; }

private:
    struct Track {
        int target = -1;
        cv::Matx33d homography;
        std::vector<cv::Point2f> pagePoints, framePoints; // followed points, both sides
        std::vector<cv::Point2f> pool;                    // page points worth following
        int sinceAlign = 0;
        int steadyFrames = 0; // frames in a row the page has moved less than steadyMotion
        int misses = 0;
    };

    std::vector<TargetObservation> step(const cv::Mat& picture, bool allowSearch, bool still);
    bool follow(Track& track, const cv::Mat& ink, const std::vector<cv::Mat>& pyramid, bool still);
    void seed(Track& track, const PageDetection& detection, cv::Size frame);
    void replenish(Track& track, cv::Size frame);
    TargetObservation observe(const Track& track, TrackingStatus status) const;

    std::shared_ptr<const PageRecognizer> recognizer_;
    TrackerSettings settings_;
    CameraIntrinsics calibrated_;
    CameraIntrinsics intrinsics_; // for the current frame size
    std::vector<Track> tracks_;
    std::vector<cv::Mat> previous_; // flow pyramid of the previous frame
    cv::Size frameSize_;
    long frame_ = 0;
};

} // namespace bv
