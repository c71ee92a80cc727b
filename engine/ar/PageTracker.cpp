#include "engine/ar/PageTracker.h"

#include "engine/ar/FeatureExtractor.h"
#include "engine/ar/Homography.h"
#include "engine/core/Log.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>

namespace bv {
namespace {

bool inside(cv::Point2f p, cv::Size frame, float margin) {
    return p.x >= margin && p.y >= margin && p.x < frame.width - margin &&
           p.y < frame.height - margin;
}

// Coarse occupancy of the frame, so added points keep their distance from the ones there.
class Occupancy {
public:
    Occupancy(cv::Size frame, int cell)
        : cell_(cell), cols_(frame.width / cell + 1),
          cells_(size_t(cols_ * (frame.height / cell + 1)), 0) {}
    bool take(cv::Point2f p) {
        const size_t i = size_t(int(p.y) / cell_ * cols_ + int(p.x) / cell_);
        if (i >= cells_.size() || cells_[i])
            return false;
        cells_[i] = 1;
        return true;
    }

private:
    int cell_, cols_;
    std::vector<uint8_t> cells_;
};

// How far the page's corners lie apart under two homographies, frame pixels.
float cornerShift(const cv::Matx33d& a, const cv::Matx33d& b, cv::Size page) {
    const PageCorners before = PageRecognizer::corners(a, page);
    const PageCorners after = PageRecognizer::corners(b, page);
    float moved = 0;
    for (size_t c = 0; c < before.size(); ++c)
        moved = std::max(moved, float(cv::norm(after[c] - before[c])));
    return moved;
}

} // namespace

PageTracker::PageTracker(std::shared_ptr<const PageRecognizer> recognizer, TrackerSettings settings)
    : recognizer_(std::move(recognizer)), settings_(settings) {
    CV_Assert(recognizer_);
    settings_.maxTargets = std::max(1, settings_.maxTargets);
    settings_.lostAfterFrames = std::max(1, settings_.lostAfterFrames);
    settings_.searchEvery = std::max(1, settings_.searchEvery);
}

void PageTracker::setIntrinsics(const CameraIntrinsics& camera) {
    calibrated_ = camera;
    if (frameSize_.area() > 0)
        intrinsics_ = calibrated_.valid()
                          ? calibrated_.scaledTo(frameSize_)
                          : CameraIntrinsics::fromVerticalFov(frameSize_, settings_.verticalFovDeg);
}

void PageTracker::reset() {
    tracks_.clear();
    previous_.clear();
}

std::vector<int> PageTracker::trackedTargets() const {
    std::vector<int> targets;
    for (const Track& t : tracks_)
        targets.push_back(t.target);
    return targets;
}

TargetObservation PageTracker::observe(const Track& track, TrackingStatus status) const {
    const PageTarget& target = recognizer_->dataset().targets()[size_t(track.target)];
    TargetObservation o;
    o.target = track.target;
    o.name = target.name;
    o.status = status;
    o.homography = track.homography;
    o.corners = PageRecognizer::corners(track.homography, target.imageSize);
    o.hasPose = estimatePose(intrinsics_, track.homography, target.imageSize, target.width,
                             target.height, o.pose);
    return o;
}

void PageTracker::seed(Track& track, const PageDetection& detection, cv::Size frame) {
    track.target = detection.target;
    track.homography = detection.homography;
    track.pool = detection.pagePoints;
    track.pagePoints.clear();
    track.framePoints.clear();
    track.sinceAlign = 0;
    track.steadyFrames = 0;
    track.misses = 0;
    replenish(track, frame);
}

void PageTracker::replenish(Track& track, cv::Size frame) {
    const int cell =
        std::max(6, int(std::sqrt(double(frame.area()) / (settings_.trackPoints * 6.0))));
    Occupancy occupied(frame, cell);
    for (const cv::Point2f& p : track.framePoints)
        occupied.take(p);
    // the pool in an order that spreads over the page: a stride through it, then the rest
    const size_t n = track.pool.size();
    const size_t stride = n > 7 ? 7 : 1;
    for (size_t start = 0; start < stride && int(track.framePoints.size()) < settings_.trackPoints;
         ++start)
        for (size_t i = start; i < n && int(track.framePoints.size()) < settings_.trackPoints;
             i += stride) {
            const cv::Point2f at = project(track.homography, track.pool[i]);
            if (!inside(at, frame, float(settings_.flowWindow / 2 + 1)) || !occupied.take(at))
                continue;
            track.pagePoints.push_back(track.pool[i]);
            track.framePoints.push_back(at);
        }
}

bool PageTracker::follow(Track& track, const cv::Mat& ink, const std::vector<cv::Mat>& pyramid,
                         bool still) {
    // flow only carries on from a frame where the page was seen; after a miss it is the
    // recognizer's turn (flow on a picture without the page happily follows the desk)
    if (track.misses > 0 || int(track.framePoints.size()) < settings_.minTrackedPoints ||
        previous_.empty())
        return false;
    std::vector<cv::Point2f> next;
    std::vector<uint8_t> status;
    std::vector<float> error;
    cv::calcOpticalFlowPyrLK(
        previous_, pyramid, track.framePoints, next, status, error,
        cv::Size(settings_.flowWindow, settings_.flowWindow), settings_.flowLevels,
        cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 10, 0.03));
    std::vector<cv::Point2f> page, frame;
    for (size_t i = 0; i < next.size(); ++i) {
        if (!status[i] || !inside(next[i], ink.size(), 1.0f))
            continue;
        page.push_back(track.pagePoints[i]);
        frame.push_back(next[i]);
    }
    if (int(page.size()) < settings_.minTrackedPoints)
        return false;
    std::vector<uint8_t> inliers;
    cv::Mat fitted = cv::findHomography(page, frame, cv::USAC_DEFAULT, 3.0, inliers, 500, 0.995);
    if (fitted.empty() || cv::countNonZero(inliers) < settings_.minTrackedPoints)
        return false;
    cv::Matx33d h(fitted);
    if (!recognizer_->plausible(h, track.target, ink.size()))
        return false;
    track.pagePoints.clear();
    track.framePoints.clear();
    for (size_t i = 0; i < inliers.size(); ++i) {
        if (!inliers[i])
            continue;
        track.pagePoints.push_back(page[i]);
        track.framePoints.push_back(frame[i]);
    }
    // a page that holds still is aligned more closely (a photo every time it is shown): what the
    // capture cuts out is where it rests, and a still page has nothing to jitter with
    const cv::Size pageSize = recognizer_->dataset().targets()[size_t(track.target)].imageSize;
    const bool steady = settings_.steadyAlignPasses > 0 &&
                        cornerShift(track.homography, h, pageSize) < settings_.steadyMotion;
    ++track.sinceAlign;
    track.steadyFrames = steady ? track.steadyFrames + 1 : 0;
    // the polish costs a camera interval's third: a photo gets it each time it is shown, a
    // camera's picture once the page has rested a while and again every while it stays put
    const bool polishNow =
        settings_.steadyPolish > 0 && steady &&
        (still || track.steadyFrames % settings_.steadyPolish == settings_.steadyPolish - 1);
    if ((still && steady) || polishNow ||
        (settings_.alignEvery > 0 && track.sinceAlign >= settings_.alignEvery)) {
        track.sinceAlign = 0;
        // against the page's own picture: takes out the drift, and notices when flow has
        // wandered onto something that is not the page. A correction smaller than the
        // alignment's own precision is left alone, so a steady page stays steady.
        cv::Matx33d aligned = h;
        const int passes = steady ? settings_.steadyAlignPasses : 1;
        const float least = steady ? settings_.steadyMinCorrection : 1.0f;
        if (recognizer_->aligner(track.target).refine(ink, aligned, passes) >= 12 &&
            recognizer_->plausible(aligned, track.target, ink.size()) &&
            cornerShift(h, aligned, pageSize) > least) {
            h = aligned;
            for (size_t i = 0; i < track.pagePoints.size(); ++i)
                track.framePoints[i] = project(h, track.pagePoints[i]);
        }
        // then every stroke pixel of the page, not a hundred points: what places the far
        // edge of a steep view to the tenth of a pixel its coloring needs
        if (polishNow) {
            cv::Matx33d polished = h;
            if (recognizer_->aligner(track.target).polish(ink, polished) > 0 &&
                recognizer_->plausible(polished, track.target, ink.size())) {
                h = polished;
                for (size_t i = 0; i < track.pagePoints.size(); ++i)
                    track.framePoints[i] = project(h, track.pagePoints[i]);
            }
        }
        if (recognizer_->correlation(ink, h, track.target) <
            recognizer_->settings().minCorrelation * 0.5f)
            return false;
    }
    track.homography = h;
    if (int(track.framePoints.size()) < settings_.trackPoints * 7 / 10)
        replenish(track, ink.size());
    return true;
}

bool PageTracker::following() const {
    for (const Track& t : tracks_)
        if (t.misses == 0 && int(t.framePoints.size()) >= settings_.minTrackedPoints)
            return true;
    return false;
}

std::vector<TargetObservation> PageTracker::process(const cv::Mat& picture, bool search,
                                                    bool still) {
    if (picture.empty())
        return {};
    try {
        return step(picture, search, still);
    } catch (const cv::Exception& e) {
        // a picture OpenCV chokes on: start afresh with the next one rather than stop
        Log::info(std::string("Page tracker: a camera picture could not be processed: ") +
                  e.what());
        reset();
        return {};
    }
}

std::vector<TargetObservation> PageTracker::step(const cv::Mat& picture, bool allowSearch,
                                                 bool still) {
    std::vector<TargetObservation> observations;
    if (picture.depth() != CV_8U ||
        (picture.channels() != 1 && picture.channels() != 3 && picture.channels() != 4)) {
        Log::info("Page tracker: a camera picture that is not 8-bit gray, BGR or BGRA is ignored");
        return observations;
    }
    cv::Mat ink;
    FeatureExtractor::inkImage(picture, ink);
    ++frame_;
    if (ink.size() != frameSize_) {
        // another camera or resolution: what was followed cannot be followed from here
        for (const Track& t : tracks_)
            observations.push_back(observe(t, TrackingStatus::Lost));
        tracks_.clear();
        previous_.clear();
        frameSize_ = ink.size();
        setIntrinsics(calibrated_);
    }
    std::vector<cv::Mat> pyramid;
    auto buildPyramid = [&] {
        if (pyramid.empty())
            cv::buildOpticalFlowPyramid(ink, pyramid,
                                        cv::Size(settings_.flowWindow, settings_.flowWindow),
                                        settings_.flowLevels);
    };
    std::vector<size_t> failed;
    std::vector<int> followed;
    if (!tracks_.empty())
        buildPyramid();
    for (size_t i = 0; i < tracks_.size(); ++i) {
        if (follow(tracks_[i], ink, pyramid, still)) {
            tracks_[i].misses = 0;
            followed.push_back(tracks_[i].target);
            observations.push_back(observe(tracks_[i], TrackingStatus::Tracked));
        } else {
            failed.push_back(i);
        }
    }
    const int free = settings_.maxTargets - int(followed.size());
    const bool search =
        allowSearch &&
        (!failed.empty() || (free > 0 && (tracks_.empty() || frame_ % settings_.searchEvery == 0)));
    if (search && free > 0) {
        for (PageDetection& d : recognizer_->detect(ink, free, followed)) {
            auto again = std::find_if(failed.begin(), failed.end(),
                                      [&](size_t i) { return tracks_[i].target == d.target; });
            if (again != failed.end()) {
                seed(tracks_[*again], d, ink.size());
                observations.push_back(observe(tracks_[*again], TrackingStatus::Tracked));
                failed.erase(again);
            } else if (int(tracks_.size()) < settings_.maxTargets) {
                Track track;
                seed(track, d, ink.size());
                tracks_.push_back(std::move(track));
                observations.push_back(observe(tracks_.back(), TrackingStatus::Found));
            }
        }
    }
    std::vector<size_t> lost;
    for (size_t i : failed)
        if (++tracks_[i].misses >= settings_.lostAfterFrames)
            lost.push_back(i);
    std::sort(lost.rbegin(), lost.rend());
    for (size_t i : lost) {
        observations.push_back(observe(tracks_[i], TrackingStatus::Lost));
        tracks_.erase(tracks_.begin() + std::ptrdiff_t(i));
    }
    if (tracks_.empty()) {
        previous_.clear();
    } else {
        buildPyramid();
        previous_ = std::move(pyramid);
    }
    return observations;
}

} // namespace bv
