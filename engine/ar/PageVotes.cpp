#include "engine/ar/PageVotes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace bv {
namespace {

constexpr int TurnBins = 12, ScaleBins = 24, ScaleOrigin = 16; // 30 degrees, 2 levels

// Two by two bins of the turn and scale histogram (turns wrap around) and what they hold.
struct Window {
    int sum, row, column;
};

// The `peaks` fullest windows that hold at least `minimum` votes, fullest first.
std::vector<Window> strongestWindows(const std::vector<PageVote>& votes, int minimum, int peaks) {
    std::array<int, TurnBins * ScaleBins> histogram{};
    auto scaleBin = [&](float logScale) {
        return std::clamp(int(std::floor(logScale / 2.0f)) + ScaleOrigin, 0, ScaleBins - 1);
    };
    for (const PageVote& v : votes)
        ++histogram[size_t(std::min(TurnBins - 1, int(v.turn / 30.0f)) * ScaleBins +
                           scaleBin(v.logScale))];
    std::vector<Window> windows;
    for (int r = 0; r < TurnBins; ++r)
        for (int c = 0; c + 1 < ScaleBins; ++c) {
            const int r2 = (r + 1) % TurnBins;
            const int sum =
                histogram[size_t(r * ScaleBins + c)] + histogram[size_t(r * ScaleBins + c + 1)] +
                histogram[size_t(r2 * ScaleBins + c)] + histogram[size_t(r2 * ScaleBins + c + 1)];
            if (sum >= minimum)
                windows.push_back({sum, r, c});
        }
    const size_t tried = std::min(windows.size(), size_t(std::max(1, peaks)));
    std::partial_sort(windows.begin(), windows.begin() + long(tried), windows.end(),
                      [](const Window& a, const Window& b) {
                          return a.sum > b.sum ||
                                 (a.sum == b.sum &&
                                  (a.row < b.row || (a.row == b.row && a.column < b.column)));
                      });
    windows.resize(tried);
    return windows;
}

// Of `near`, those whose predicted centers meet within `reach` of the densest spot, when they
// are more than `atLeast`; else `best` is left as it is and false returned.
bool densestCenter(const std::vector<const PageVote*>& near, float reach, size_t atLeast,
                   std::vector<const PageVote*>& best) {
    auto close = [reach](const PageVote* a, const PageVote* b) {
        return std::fabs(a->center.x - b->center.x) <= reach &&
               std::fabs(a->center.y - b->center.y) <= reach;
    };
    size_t densest = 0;
    int most = -1;
    for (size_t i = 0; i < near.size(); ++i) {
        int count = 0;
        for (const PageVote* v : near)
            count += close(v, near[i]);
        if (count > most) {
            most = count;
            densest = i;
        }
    }
    if (most <= int(atLeast))
        return false;
    best.clear();
    for (const PageVote* v : near)
        if (close(v, near[densest]))
            best.push_back(v);
    return true;
}

} // namespace

PageVote makeVote(const DescriptorMatch& match, const cv::KeyPoint& keypoint,
                  const PageTarget& target, int point, const cv::Matx22f& toFrame) {
    const cv::Matx22f& view = target.viewMaps[target.views[size_t(point)]];
    const float levels = float(keypoint.octave) - float(target.octaves[size_t(point)]);
    const float scale = std::pow(PyramidScale, levels); // frame pixels per view pixel
    const float turn = (keypoint.angle - float(target.angles[size_t(point)]) * (360.0f / 256.0f)) *
                       float(CV_PI / 180.0);
    const float c = std::cos(turn) * scale, s = std::sin(turn) * scale;
    const cv::Matx22f local = toFrame * cv::Matx22f(c, -s, s, c) * view; // page -> frame offsets
    const cv::Point2f p = target.points[size_t(point)];
    const cv::Vec2f offset = local * cv::Vec2f(float(target.imageSize.width) * 0.5f - p.x,
                                               float(target.imageSize.height) * 0.5f - p.y);
    float edge = std::atan2(local(1, 0), local(0, 0)) * float(180.0 / CV_PI);
    edge -= 360.0f * std::floor(edge / 360.0f);
    const float det = std::fabs(local(0, 0) * local(1, 1) - local(0, 1) * local(1, 0));
    return {match.query, point, edge, std::log(std::sqrt(det)) / std::log(PyramidScale),
            keypoint.pt + cv::Point2f(offset[0], offset[1])};
}

// Chance matches of any page pile up on some turn and scale too, as many as a steeply held
// page's true ones, but scatter over the frame; so the few strongest turns and scales are each
// tried, and the one whose matches also meet on a center wins.
void agreeingMatches(const std::vector<PageVote>& votes, const PageTarget& target, int minimum,
                     int peaks, std::vector<const PageVote*>& agreeing) {
    agreeing.clear();
    if (int(votes.size()) < minimum)
        return;
    std::vector<const PageVote*> near, best;
    for (const Window& window : strongestWindows(votes, minimum, peaks)) {
        if (window.sum <= int(agreeing.size()))
            break; // no more matches left in it than already agree
        const float peakTurn = float(window.row + 1) * 30.0f;
        const float peakScale = float(window.column + 1 - ScaleOrigin) * 2.0f;
        near.clear();
        for (const PageVote& v : votes) {
            float turn = std::fabs(v.turn - peakTurn);
            turn = std::min(turn, 360.0f - turn);
            if (turn <= 45.0f && std::fabs(v.logScale - peakScale) <= 3.0f)
                near.push_back(&v);
        }
        if (int(near.size()) < minimum)
            continue;
        // the densest spot of the predicted centers, a third of the page wide each way
        const float reach = std::max(12.0f, std::pow(PyramidScale, peakScale) *
                                                float(target.imageSize.width) / 3.0f);
        if (densestCenter(near, reach, agreeing.size(), best))
            agreeing.swap(best);
    }
    if (int(agreeing.size()) < minimum)
        agreeing.clear();
}

} // namespace bv
