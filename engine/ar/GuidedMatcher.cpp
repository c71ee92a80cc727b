/*
 * Finds page-to-frame point pairs by projecting page points through a known homography and
 * comparing descriptors only with keypoints nearby and at a plausible scale. The constructor sorts
 * the frame's keypoints into a grid of 8-pixel cells, and each match() call searches that grid.
 * Its per-keypoint scratch arrays are refilled on each call, so one matcher serves several targets
 * in turn, but not from several threads at once.
 */
#include "engine/ar/GuidedMatcher.h"

#include "engine/ar/Homography.h"
#include "engine/ar/PageVotes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace bv {
namespace {

// Counts differing bits over 32 bytes, eight at a time, so the result runs from 0 to 256. The
// memcpy makes the 64-bit reads valid whatever the row's alignment.
int hamming(const uint8_t* a, const uint8_t* b) {
    int d = 0;
    for (int i = 0; i < 32; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        d += std::popcount(x ^ y);
    }
    return d;
}

// The pyramid level the frame should see a point of `view` at, found at `octave` on the page,
// where `h` maps it to `at` (homogeneous scale `z`): from the local scale of `h` there.
float expectedOctave(const cv::Matx33d& h, cv::Point2f at, double z, const cv::Matx22f& view,
                     int octave) {
    // These four values are the Jacobian of the projection at the point, by the quotient rule. Its
    // determinant is the frame area that one unit of page area covers there.
    const double jx = (h(0, 0) - at.x * h(2, 0)) / z, jy = (h(0, 1) - at.x * h(2, 1)) / z;
    const double kx = (h(1, 0) - at.y * h(2, 0)) / z, ky = (h(1, 1) - at.y * h(2, 1)) / z;
    const double frameArea = std::fabs(jx * ky - jy * kx);
    const double viewArea =
        std::fabs(double(view(0, 0)) * view(1, 1) - double(view(0, 1)) * view(1, 0));
    // Half the log of an area ratio is the log of a length ratio. Equal areas leave the octave
    // unchanged, and a frame area PyramidScale squared times the view's adds one level.
    return float(octave) +
           float(0.5 * std::log(frameArea / viewArea) / std::log(double(PyramidScale)));
}

} // namespace

// A counting sort: cell c owns items_ from start_[c] up to start_[c + 1]. Cells holding 2, 0 and 3
// keypoints give start_ = 0, 2, 2, 5.
GuidedMatcher::Grid::Grid(const std::vector<cv::KeyPoint>& keypoints, cv::Size frame, int cell)
    : cell_(cell), cols_(frame.width / cell + 1), rows_(frame.height / cell + 1),
      start_(size_t(cols_ * rows_ + 1), 0), items_(keypoints.size()) {
    std::vector<int> cellOf(keypoints.size());
    for (size_t i = 0; i < keypoints.size(); ++i) {
        cellOf[i] = cellIndex(keypoints[i].pt);
        // Counted one slot late, so the running sum below turns counts into start positions.
        ++start_[size_t(cellOf[i] + 1)];
    }
    for (size_t c = 1; c < start_.size(); ++c)
        start_[c] += start_[c - 1];
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < keypoints.size(); ++i)
        items_[size_t(fill[size_t(cellOf[i])]++)] = {keypoints[i].pt, float(keypoints[i].octave),
                                                     int(i)};
}

// Visits whole cells that overlap the square around `p`, so items farther than `radius` come
// through too and the visitor must test the distance itself.
template <typename F> void GuidedMatcher::Grid::near(cv::Point2f p, float radius, F&& visit) const {
    const int x0 = std::max(0, int((p.x - radius) / float(cell_)));
    const int x1 = std::min(cols_ - 1, int((p.x + radius) / float(cell_)));
    const int y0 = std::max(0, int((p.y - radius) / float(cell_)));
    const int y1 = std::min(rows_ - 1, int((p.y + radius) / float(cell_)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const size_t c = size_t(y * cols_ + x);
            for (int i = start_[c]; i < start_[c + 1]; ++i)
                visit(items_[size_t(i)]);
        }
}

// Clamping puts a keypoint on or past the frame's border into an edge cell instead of indexing
// outside start_.
int GuidedMatcher::Grid::cellIndex(cv::Point2f p) const {
    const int x = std::clamp(int(p.x / float(cell_)), 0, cols_ - 1);
    const int y = std::clamp(int(p.y / float(cell_)), 0, rows_ - 1);
    return y * cols_ + x;
}

GuidedMatcher::GuidedMatcher(const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& descriptors,
                             cv::Size frame, GuidedMatchSettings settings)
    : keypoints_(keypoints), descriptors_(descriptors), frame_(frame), settings_(settings),
      grid_(keypoints, frame, 8), bestPoint_(keypoints.size()), bestDistance_(keypoints.size()) {}

void GuidedMatcher::match(const PageTarget& target, const std::vector<uint8_t>& views,
                          const cv::Matx33d& h, std::vector<cv::Point2f>& pagePoints,
                          std::vector<cv::Point2f>& framePoints) {
    std::fill(bestPoint_.begin(), bestPoint_.end(), -1);
    // 256 is above what maxDistance normally admits (72 by default), so the first acceptable point
    // replaces it.
    std::fill(bestDistance_.begin(), bestDistance_.end(), 256);
    const float radius2 = settings_.radius * settings_.radius;
    const float slack = settings_.octaveSlack;
    for (size_t p = 0; p < target.points.size(); ++p) {
        if (!views[target.views[p]])
            continue;
        double z = 0;
        const cv::Point2f at = project(h, target.points[p], &z);
        // A point just outside the frame may still have a keypoint within reach inside it, hence
        // the 8-pixel margin, equal to the default radius.
        if (z <= 0 || at.x < -8 || at.y < -8 || at.x > frame_.width + 8 || at.y > frame_.height + 8)
            continue;
        const float octave =
            expectedOctave(h, at, z, target.viewMaps[target.views[p]], target.octaves[p]);
        // No keypoint level could lie within the slack of such a prediction. With the defaults,
        // predictions from -3 to 5 go on to the search.
        if (octave < -slack || octave > float(settings_.lastOctave) + slack)
            continue;
        const uint8_t* pd = target.descriptors.ptr(int(p));
        grid_.near(at, settings_.radius, [&](const Grid::Item& item) {
            const cv::Point2f d = item.pt - at;
            if (d.dot(d) > radius2 || std::fabs(item.octave - octave) > slack)
                return;
            const int k = item.keypoint;
            const int distance = hamming(pd, descriptors_.ptr(k));
            // The strict comparison leaves a tie with the earlier page point. Uniqueness holds per
            // keypoint only: one page point may win several keypoints and then appears several
            // times in the output.
            if (distance <= settings_.maxDistance && distance < bestDistance_[size_t(k)]) {
                bestDistance_[size_t(k)] = distance;
                bestPoint_[size_t(k)] = int(p);
            }
        });
    }
    pagePoints.clear();
    framePoints.clear();
    for (size_t k = 0; k < keypoints_.size(); ++k) {
        if (bestPoint_[k] < 0)
            continue;
        pagePoints.push_back(target.points[size_t(bestPoint_[k])]);
        framePoints.push_back(keypoints_[k].pt);
    }
}

} // namespace bv
