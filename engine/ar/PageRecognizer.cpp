#include "engine/ar/PageRecognizer.h"

#include "engine/ar/Homography.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

namespace bv {
namespace {

constexpr int CorrelationWidth = 240;

// Dark thin strokes light up, flat areas (paper, colored fills, smooth lighting) go to zero.
cv::Mat lineMap(const cv::Mat& ink) {
    cv::Mat f, fine, broad;
    ink.convertTo(f, CV_32F);
    cv::blur(f, fine, cv::Size(3, 3));
    cv::blur(f, broad, cv::Size(11, 11));
    cv::Mat lines = broad - fine;
    cv::max(lines, 0.0, lines);
    return lines;
}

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

// Keypoints bucketed by position, for the matches guided by a first homography.
class KeypointGrid {
public:
    KeypointGrid(const std::vector<cv::KeyPoint>& keypoints, cv::Size frame, int cell)
        : cell_(cell), cols_(frame.width / cell + 1), rows_(frame.height / cell + 1),
          start_(size_t(cols_ * rows_ + 1), 0), items_(keypoints.size()) {
        std::vector<int> cellOf(keypoints.size());
        for (size_t i = 0; i < keypoints.size(); ++i) {
            cellOf[i] = cellIndex(keypoints[i].pt);
            ++start_[size_t(cellOf[i] + 1)];
        }
        for (size_t c = 1; c < start_.size(); ++c)
            start_[c] += start_[c - 1];
        std::vector<int> fill(start_.begin(), start_.end() - 1);
        for (size_t i = 0; i < keypoints.size(); ++i)
            items_[size_t(fill[size_t(cellOf[i])]++)] = int(i);
    }
    template <typename F> void near(cv::Point2f p, float radius, F&& visit) const {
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

private:
    int cellIndex(cv::Point2f p) const {
        const int x = std::clamp(int(p.x / float(cell_)), 0, cols_ - 1);
        const int y = std::clamp(int(p.y / float(cell_)), 0, rows_ - 1);
        return y * cols_ + x;
    }
    int cell_, cols_, rows_;
    std::vector<int> start_;
    std::vector<int> items_;
};

constexpr float LevelScale = 1.2f;

// The time this thread has run: what a one-core budget means, whatever else the machine does.
struct CpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<CpuClock>;
    static constexpr bool is_steady = true;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};

double millis(CpuClock::time_point from, CpuClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// What one match says about where the page is.
struct Vote {
    int query;      // frame keypoint
    int point;      // of the page
    float turn;     // direction of the page's top edge in the frame, degrees
    float logScale; // frame pixels per page pixel, in pyramid levels
    cv::Point2f center;
};

Vote makeVote(const DescriptorMatch& m, const cv::KeyPoint& k, const PageTarget& t, int point) {
    const cv::Matx22f& view = t.viewMaps[t.views[size_t(point)]];
    const float levels = float(k.octave) - float(t.octaves[size_t(point)]);
    const float toFrame = std::pow(LevelScale, levels); // frame pixels per view pixel
    const float turn =
        (k.angle - float(t.angles[size_t(point)]) * (360.0f / 256.0f)) * float(CV_PI / 180.0);
    const float c = std::cos(turn) * toFrame, s = std::sin(turn) * toFrame;
    const cv::Matx22f local = cv::Matx22f(c, -s, s, c) * view; // page offsets -> frame offsets
    const cv::Point2f p = t.points[size_t(point)];
    const cv::Vec2f offset = local * cv::Vec2f(float(t.imageSize.width) * 0.5f - p.x,
                                               float(t.imageSize.height) * 0.5f - p.y);
    float edge = std::atan2(local(1, 0), local(0, 0)) * float(180.0 / CV_PI);
    edge -= 360.0f * std::floor(edge / 360.0f);
    const float det = std::fabs(local(0, 0) * local(1, 1) - local(0, 1) * local(1, 0));
    return {m.query, point, edge, std::log(std::sqrt(det)) / std::log(LevelScale),
            k.pt + cv::Point2f(offset[0], offset[1])};
}

// The matches of one page that agree on where it is: first on turn and scale, then, among
// those, on the center. Chance matches of any page pile up on some turn and scale too, as many
// as a steeply held page's true ones, but scatter over the frame; so the few strongest turns
// and scales are each tried, and the one whose matches also meet on a center wins.
void agreeingMatches(const std::vector<Vote>& votes, const PageTarget& target, int minimum,
                     int peaks, std::vector<const Vote*>& agreeing) {
    agreeing.clear();
    if (int(votes.size()) < minimum)
        return;
    constexpr int TurnBins = 12, ScaleBins = 24, ScaleOrigin = 16; // 30 degrees, 2 levels
    std::array<int, TurnBins * ScaleBins> histogram{};
    auto scaleBin = [&](float logScale) {
        return std::clamp(int(std::floor(logScale / 2.0f)) + ScaleOrigin, 0, ScaleBins - 1);
    };
    for (const Vote& v : votes)
        ++histogram[size_t(std::min(TurnBins - 1, int(v.turn / 30.0f)) * ScaleBins +
                           scaleBin(v.logScale))];
    struct Window {
        int sum, row, column;
    };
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
    std::vector<const Vote*> near, best;
    for (size_t w = 0; w < tried; ++w) {
        if (windows[w].sum <= int(agreeing.size()))
            break; // no more matches left in it than already agree
        const float peakTurn = float(windows[w].row + 1) * 30.0f;
        const float peakScale = float(windows[w].column + 1 - ScaleOrigin) * 2.0f;
        near.clear();
        for (const Vote& v : votes) {
            float turn = std::fabs(v.turn - peakTurn);
            turn = std::min(turn, 360.0f - turn);
            if (turn <= 45.0f && std::fabs(v.logScale - peakScale) <= 3.0f)
                near.push_back(&v);
        }
        if (int(near.size()) < minimum)
            continue;
        // the densest spot of the predicted centers, a third of the page wide each way
        const float reach =
            std::max(12.0f, std::pow(LevelScale, peakScale) * float(target.imageSize.width) / 3.0f);
        size_t densest = 0;
        int most = -1;
        for (size_t i = 0; i < near.size(); ++i) {
            int count = 0;
            for (const Vote* v : near)
                count += std::fabs(v->center.x - near[i]->center.x) <= reach &&
                         std::fabs(v->center.y - near[i]->center.y) <= reach;
            if (count > most) {
                most = count;
                densest = i;
            }
        }
        if (most <= int(agreeing.size()))
            continue;
        best.clear();
        for (const Vote* v : near)
            if (std::fabs(v->center.x - near[densest]->center.x) <= reach &&
                std::fabs(v->center.y - near[densest]->center.y) <= reach)
                best.push_back(v);
        agreeing.swap(best);
    }
    if (int(agreeing.size()) < minimum)
        agreeing.clear();
}

} // namespace

struct PageRecognizer::Votes {
    std::vector<std::vector<Vote>> perTarget;
};

PageRecognizer::PageRecognizer(PageDataset dataset, RecognizerSettings settings)
    : dataset_(std::move(dataset)), settings_(settings),
      extractor_(settings.frameFeatures), indexes_{DescriptorIndex(settings.index),
                                                   DescriptorIndex(settings.steepIndex)} {
    if (settings_.steepFinerLevels > 0) {
        FeatureSettings finer = settings_.frameFeatures;
        finer.levels = 0;
        finer.finerLevels = settings_.steepFinerLevels;
        finer.maxFeatures = settings_.steepFinerFeatures;
        finerExtractor_.emplace(finer);
    }
    if (settings_.coarseLevels > 0 && settings_.coarseFeatures > 0) {
        FeatureSettings coarse = settings_.frameFeatures;
        coarse.levels = settings_.coarseLevels;
        coarse.maxFeatures = settings_.coarseFeatures;
        coarseExtractor_.emplace(coarse);
    }
    std::vector<cv::Mat> lines;
    for (size_t t = 0; t < dataset_.size(); ++t) {
        const PageTarget& target = dataset_.targets()[t];
        std::array<std::vector<int>, 2> rows;
        for (size_t p = 0; p < target.points.size(); ++p) {
            const size_t view = target.views[p];
            const bool steep = view < target.viewPasses.size() && target.viewPasses[view] > 0;
            rows[steep].push_back(int(p));
        }
        for (size_t pass = 0; pass < rows.size(); ++pass)
            indexes_[pass].add(int(t), target.descriptors, target.points,
                               float(target.imageSize.width), rows[pass]);
        aligners_.emplace_back(target);
        cv::Mat thumbnail;
        const int thumbWidth = std::min(CorrelationWidth, target.reference.cols);
        cv::resize(target.reference, thumbnail,
                   cv::Size(thumbWidth, std::max(1, target.reference.rows * thumbWidth /
                                                        target.reference.cols)),
                   0, 0, cv::INTER_AREA);
        lines.push_back(lineMap(thumbnail));
    }
    // what a page has of its own: its lines less the average of the other pages of its shape
    for (size_t t = 0; t < lines.size(); ++t) {
        cv::Mat others(lines[t].size(), CV_32F, cv::Scalar(0));
        int count = 0;
        for (size_t u = 0; u < lines.size(); ++u) {
            if (u == t || lines[u].size() != lines[t].size())
                continue;
            others += lines[u];
            ++count;
        }
        cv::Mat own = count > 0 ? lines[t] - others / count : lines[t].clone();
        auto normalized = [](cv::Mat m) {
            m -= cv::mean(m)[0];
            const double norm = cv::norm(m);
            if (norm > 0)
                m /= norm;
            return m;
        };
        ownLines_.push_back(normalized(own));
        cv::Mat soft;
        cv::GaussianBlur(own, soft, cv::Size(0, 0), std::max(0.1f, settings_.softCorrelationSigma));
        ownSoftLines_.push_back(normalized(soft));
    }
    for (DescriptorIndex& index : indexes_)
        index.build();
}

const FeatureExtractor& PageRecognizer::extractorFor(cv::Size frame) const {
    // The page side covers every scale below its working width; the frame's few levels reach a
    // page as wide as a 960-pixel picture. A larger picture (a photo, a big webcam frame) can
    // show the page larger than that, and needs coarser levels to meet the page's.
    constexpr double CoveredSide = 960.0;
    const double over = double(std::max(frame.width, frame.height)) / CoveredSide;
    if (over <= 1.0)
        return extractor_;
    const int extra = int(std::ceil(std::log(over) / std::log(double(LevelScale))));
    std::lock_guard lock(largerMutex_);
    std::unique_ptr<FeatureExtractor>& larger = largerExtractors_[extra];
    if (!larger) {
        FeatureSettings wider = settings_.frameFeatures;
        wider.levels += extra;
        larger = std::make_unique<FeatureExtractor>(wider);
    }
    return *larger;
}

PageCorners PageRecognizer::corners(const cv::Matx33d& homography, cv::Size pageSize) {
    const float w = float(pageSize.width), h = float(pageSize.height);
    return {project(homography, {0, 0}), project(homography, {w, 0}), project(homography, {0, h}),
            project(homography, {w, h})};
}

bool PageRecognizer::plausible(const cv::Matx33d& homography, int target,
                               cv::Size frameSize) const {
    const cv::Size page = dataset_.targets()[size_t(target)].imageSize;
    const float w = float(page.width), h = float(page.height);
    const cv::Point2f pagePoints[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}}; // around the outline
    cv::Point2f quad[4];
    double minW = 1e300, maxW = -1e300;
    for (int i = 0; i < 4; ++i) {
        double z = 0;
        quad[i] = project(homography, pagePoints[i], &z);
        if (!std::isfinite(quad[i].x) || !std::isfinite(quad[i].y))
            return false;
        minW = std::min(minW, z);
        maxW = std::max(maxW, z);
    }
    // every corner in front of the camera, and no more foreshortening than a real tilt gives
    if (minW <= 0 || maxW / minW > 8.0)
        return false;
    double area = 0;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f a = quad[i], b = quad[(i + 1) % 4], c = quad[(i + 2) % 4];
        const double cross = double(b.x - a.x) * (c.y - b.y) - double(b.y - a.y) * (c.x - b.x);
        if (cross <= 0)
            return false; // concave, twisted or mirrored
        area += double(a.x) * b.y - double(b.x) * a.y;
        if (cv::norm(b - a) < 8.0)
            return false;
    }
    area *= 0.5;
    const double frameArea = double(frameSize.area());
    return area >= settings_.minAreaFraction * frameArea && area <= 50.0 * frameArea;
}

float PageRecognizer::correlation(const cv::Mat& ink, const cv::Matx33d& homography, int target,
                                  bool soft) const {
    const PageTarget& t = dataset_.targets()[size_t(target)];
    const cv::Mat& reference = (soft ? ownSoftLines_ : ownLines_)[size_t(target)];
    const cv::Size thumb = reference.size();
    const double sx = double(t.imageSize.width) / thumb.width;
    const double sy = double(t.imageSize.height) / thumb.height;
    const cv::Matx33d fromThumb(sx, 0, 0.5 * sx - 0.5, 0, sy, 0.5 * sy - 0.5, 0, 0, 1);
    const cv::Matx33d toFrame = homography * fromThumb;
    cv::Mat patch, valid;
    cv::warpPerspective(ink, patch, toFrame, thumb, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                        cv::BORDER_REPLICATE);
    // where the frame covers the page: the frame's outline (a little inside, clear of the
    // replicated border) mapped onto the page
    const cv::Matx33d toThumb = toFrame.inv();
    const float inset = 4.0f, right = float(ink.cols) - 1 - inset,
                bottom = float(ink.rows) - 1 - inset;
    std::vector<cv::Point> outline;
    for (cv::Point2f corner : {cv::Point2f(inset, inset), cv::Point2f(right, inset),
                               cv::Point2f(right, bottom), cv::Point2f(inset, bottom)}) {
        double z = 0;
        const cv::Point2f p = project(toThumb, corner, &z);
        if (z <= 0)
            break;
        outline.emplace_back(cv::saturate_cast<int>(p.x * 16), cv::saturate_cast<int>(p.y * 16));
    }
    if (outline.size() == 4) {
        valid = cv::Mat(thumb, CV_8U, cv::Scalar(0));
        cv::fillConvexPoly(valid, outline, cv::Scalar(255), cv::LINE_8, 4);
    } else {
        // the frame reaches beyond the page's horizon: map the frame's extent pixel by pixel
        if (frameMask_.size() != ink.size())
            frameMask_ = cv::Mat(ink.size(), CV_8U, cv::Scalar(255));
        cv::warpPerspective(frameMask_, valid, toFrame, thumb,
                            cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                            cv::Scalar(0));
        cv::erode(valid, valid, cv::Mat(), cv::Point(-1, -1), 3);
    }
    const int covered = cv::countNonZero(valid);
    if (covered < thumb.area() / 5)
        return 0.0f;
    cv::Mat lines = lineMap(patch);
    if (soft)
        cv::GaussianBlur(lines, lines, cv::Size(0, 0),
                         std::max(0.1f, settings_.softCorrelationSigma));
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int y = 0; y < thumb.height; ++y) {
        const float* a = reference.ptr<float>(y);
        const float* b = lines.ptr<float>(y);
        const uint8_t* m = valid.ptr<uint8_t>(y);
        for (int x = 0; x < thumb.width; ++x) {
            if (!m[x])
                continue;
            sa += a[x];
            sb += b[x];
            saa += double(a[x]) * a[x];
            sbb += double(b[x]) * b[x];
            sab += double(a[x]) * b[x];
        }
    }
    const double n = covered;
    const double cov = sab - sa * sb / n;
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    if (va <= 0 || vb <= 0)
        return 0.0f;
    return float(cov / std::sqrt(va * vb));
}

bool PageRecognizer::fitCandidate(int target, const std::vector<cv::KeyPoint>& keypoints,
                                  const std::vector<std::pair<int, int>>& matches,
                                  cv::Size frameSize, Candidate& candidate) const {
    const PageTarget& t = dataset_.targets()[size_t(target)];
    std::vector<cv::Point2f> pagePoints, framePoints;
    for (const auto& [query, point] : matches) {
        pagePoints.push_back(t.points[size_t(point)]);
        framePoints.push_back(keypoints[size_t(query)].pt);
    }
    if (int(pagePoints.size()) < settings_.minMatches)
        return false;
    std::vector<uint8_t> inlierMask;
    cv::Mat h = cv::findHomography(pagePoints, framePoints, cv::USAC_DEFAULT,
                                   settings_.ransacThreshold, inlierMask, 1000, 0.995);
    if (h.empty())
        return false;
    const int inliers = cv::countNonZero(inlierMask);
    if (inliers < std::max(6, settings_.minInliers / 2) ||
        inliers < settings_.minInlierRatio * float(pagePoints.size()))
        return false;
    candidate.target = target;
    candidate.homography = cv::Matx33d(h);
    candidate.inliers = inliers;
    // the views the inliers were seen in: the guided matches need look at no others
    std::vector<int> perView(t.viewMaps.size(), 0);
    for (size_t i = 0; i < matches.size(); ++i)
        if (inlierMask[i])
            ++perView[t.views[size_t(matches[i].second)]];
    const int most = *std::max_element(perView.begin(), perView.end());
    candidate.views.assign(perView.size(), 0);
    for (size_t v = 0; v < perView.size(); ++v)
        candidate.views[v] = perView[v] > 0 && perView[v] * 4 >= most;
    return plausible(candidate.homography, target, frameSize);
}

bool PageRecognizer::confirmCandidate(const cv::Mat& ink, const cv::Mat& lines,
                                      const Candidate& candidate,
                                      const std::vector<cv::KeyPoint>& keypoints,
                                      const cv::Mat& descriptors, PageDetection& detection) const {
    const int target = candidate.target;
    const PageTarget& t = dataset_.targets()[size_t(target)];
    const cv::Matx33d first = candidate.homography;
    const int firstInliers = candidate.inliers;
    using Clock = CpuClock;
    auto since = [](Clock::time_point a) { return millis(a, Clock::now()); };
    auto clock = Clock::now();
    std::vector<cv::Point2f> pagePoints, framePoints;
    std::vector<uint8_t> inlierMask;

    // matches guided by the first homography: every page point against the frame keypoints
    // that landed near its projection, so points the ratio test threw away come back. A first
    // homography often fits one part of the page only and misplaces the far side; fitted again
    // to the guided matches it reaches further, so it guides once more while that wins points.
    KeypointGrid grid(keypoints, ink.size(), 16);
    const float radius2 = settings_.refineRadius * settings_.refineRadius;
    const int guidedMax = settings_.maxDistance + 8;
    const int lastOctave = extractorFor(ink.size()).settings().levels - 1;
    std::vector<int> bestPoint(keypoints.size()), bestDistance(keypoints.size());
    std::vector<cv::Point2f> guidedPage, guidedFrame;
    auto guide = [&](const cv::Matx33d& h) {
        std::fill(bestPoint.begin(), bestPoint.end(), -1);
        std::fill(bestDistance.begin(), bestDistance.end(), 256);
        for (size_t p = 0; p < t.points.size(); ++p) {
            if (!candidate.views[t.views[p]])
                continue;
            double z = 0;
            const cv::Point2f at = project(h, t.points[p], &z);
            if (z <= 0 || at.x < -8 || at.y < -8 || at.x > ink.cols + 8 || at.y > ink.rows + 8)
                continue;
            const uint8_t* pd = t.descriptors.ptr(int(p));
            // the pyramid level the frame should see this point at, from the local scale
            const cv::Matx22f& view = t.viewMaps[t.views[p]];
            const double jx = (h(0, 0) - at.x * h(2, 0)) / z, jy = (h(0, 1) - at.x * h(2, 1)) / z;
            const double kx = (h(1, 0) - at.y * h(2, 0)) / z, ky = (h(1, 1) - at.y * h(2, 1)) / z;
            const double frameArea = std::fabs(jx * ky - jy * kx);
            const double viewArea =
                std::fabs(double(view(0, 0)) * view(1, 1) - double(view(0, 1)) * view(1, 0));
            const float expectedOctave =
                float(t.octaves[p]) +
                float(0.5 * std::log(frameArea / viewArea) / std::log(double(LevelScale)));
            if (expectedOctave < -3.0f || expectedOctave > float(lastOctave) + 3.0f)
                continue;
            grid.near(at, settings_.refineRadius, [&](int k) {
                const cv::Point2f d = keypoints[size_t(k)].pt - at;
                if (d.dot(d) > radius2 ||
                    std::fabs(float(keypoints[size_t(k)].octave) - expectedOctave) > 3.0f)
                    return;
                const int distance = hamming(pd, descriptors.ptr(k));
                if (distance <= guidedMax && distance < bestDistance[size_t(k)]) {
                    bestDistance[size_t(k)] = distance;
                    bestPoint[size_t(k)] = int(p);
                }
            });
        }
        guidedPage.clear();
        guidedFrame.clear();
        for (size_t k = 0; k < keypoints.size(); ++k) {
            if (bestPoint[k] < 0)
                continue;
            guidedPage.push_back(t.points[size_t(bestPoint[k])]);
            guidedFrame.push_back(keypoints[k].pt);
        }
    };
    cv::Matx33d refined = first;
    std::vector<uint8_t> guidedMask;
    int inliers = 0;
    for (int round = 0; round < settings_.guidedRounds; ++round) {
        guide(refined);
        const int needed = std::max(firstInliers, inliers + inliers / 10 + 1);
        if (int(guidedPage.size()) < needed)
            break;
        cv::Mat g =
            cv::findHomography(guidedPage, guidedFrame, cv::USAC_DEFAULT,
                               std::min(3.0f, settings_.ransacThreshold), guidedMask, 1000, 0.995);
        const int guidedInliers = g.empty() ? 0 : cv::countNonZero(guidedMask);
        if (guidedInliers < needed || !plausible(cv::Matx33d(g), target, ink.size()))
            break;
        refined = cv::Matx33d(g);
        inliers = guidedInliers;
        pagePoints.swap(guidedPage);
        framePoints.swap(guidedFrame);
        inlierMask.swap(guidedMask);
    }
    stats_.guidedMs += since(clock);
    RecognizerStats::Attempt& attempt = stats_.attempts.back();
    attempt.inliers = inliers;
    if (inliers < settings_.minInliers)
        return false;
    attempt.stage = 2;
    // a cheap look before the alignment when the evidence is thin: a wrong page that shares the
    // common drawing gets this far
    if (inliers < 4 * settings_.minInliers) {
        clock = Clock::now();
        const float rough = correlation(lines, refined, target);
        stats_.correlationMs += since(clock);
        attempt.correlation = rough;
        if (rough < settings_.minCorrelation * 0.5f)
            return false;
    }
    attempt.stage = 3;
    clock = Clock::now();
    if (settings_.alignPasses > 0) {
        cv::Matx33d aligned = refined;
        if (aligners_[size_t(target)].refine(ink, aligned, settings_.alignPasses) >= 12 &&
            plausible(aligned, target, ink.size()))
            refined = aligned;
    }
    stats_.alignMs += since(clock);
    clock = Clock::now();
    const float score = correlation(lines, refined, target);
    stats_.correlationMs += since(clock);
    attempt.stage = 4;
    attempt.correlation = score;
    if (score < settings_.minCorrelation) {
        // smeared lines miss the page's sharp ones by a pixel or two; softened, the right page
        // meets them again while another page's stay as far off as they were
        clock = Clock::now();
        attempt.softCorrelation = correlation(lines, refined, target, true);
        stats_.correlationMs += since(clock);
        if (attempt.softCorrelation < settings_.minCorrelation)
            return false;
    }
    attempt.stage = 5;

    detection.target = target;
    detection.homography = refined;
    detection.corners = corners(refined, t.imageSize);
    detection.inliers = inliers;
    detection.correlation = std::max(score, attempt.softCorrelation);
    detection.pagePoints.clear();
    detection.framePoints.clear();
    for (size_t i = 0; i < inlierMask.size(); ++i) {
        if (!inlierMask[i])
            continue;
        detection.pagePoints.push_back(pagePoints[i]);
        detection.framePoints.push_back(framePoints[i]);
    }
    return true;
}

std::vector<PageDetection> PageRecognizer::detect(const cv::Mat& ink, int maxPages,
                                                  const std::vector<int>& ignore) const {
    std::vector<PageDetection> found;
    // a picture this small holds no recognisable page (and the detector needs a margin)
    if (ink.cols < 64 || ink.rows < 64 || dataset_.empty())
        return found;
    CV_Assert(ink.type() == CV_8UC1);
    using Clock = CpuClock;
    const auto t0 = Clock::now();
    // keypoints and descriptors of the lines alone: a dark fill hides none of them; the
    // alignment and the checks below see the ink as it is
    cv::Mat lines;
    FeatureExtractor::linesOnly(ink, lines,
                                int(std::lround(15.0 * std::max(ink.cols, ink.rows) / 640.0)));
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    extractorFor(ink.size()).detect(lines, keypoints, descriptors);
    stats_ = RecognizerStats{};
    stats_.keypoints = int(keypoints.size());
    stats_.featureMs = millis(t0, Clock::now());

    Votes votes;
    search(0, ink, lines, keypoints, descriptors, 0, maxPages, ignore, votes, found);
    // Coarser keypoints only when the frame's own found nothing, against the same views. They
    // join the frame's after them, so the votes already cast still name theirs.
    if (int(found.size()) < maxPages && coarseExtractor_ &&
        &extractorFor(ink.size()) == &extractor_) {
        const auto start = Clock::now();
        const float scale = std::pow(LevelScale, float(settings_.coarseShift));
        cv::Mat shrunk;
        cv::resize(lines, shrunk,
                   cv::Size(std::max(1, int(std::lround(ink.cols / scale))),
                            std::max(1, int(std::lround(ink.rows / scale)))),
                   0, 0, cv::INTER_AREA);
        std::vector<cv::KeyPoint> coarse;
        cv::Mat coarseDescriptors;
        if (shrunk.cols >= 64 && shrunk.rows >= 64)
            coarseExtractor_->detect(shrunk, coarse, coarseDescriptors);
        const float sx = float(ink.cols) / float(shrunk.cols),
                    sy = float(ink.rows) / float(shrunk.rows);
        for (cv::KeyPoint& k : coarse) {
            // pixel centers to pixel centers
            k.pt = {(k.pt.x + 0.5f) * sx - 0.5f, (k.pt.y + 0.5f) * sy - 0.5f};
            k.size *= scale;
            k.octave += settings_.coarseShift;
        }
        const int first = int(keypoints.size());
        keypoints.insert(keypoints.end(), coarse.begin(), coarse.end());
        if (!coarse.empty())
            descriptors.push_back(coarseDescriptors);
        stats_.keypoints = int(keypoints.size());
        stats_.featureMs += millis(start, Clock::now());
        if (!coarse.empty()) {
            stats_.coarse = true;
            search(0, ink, lines, keypoints, descriptors, first, maxPages, ignore, votes, found);
        }
    }
    // The steep views only when the others found nothing: a page seen at a slant most often
    // shows up in them, and a frame with a page in it costs what it did.
    if (int(found.size()) < maxPages && indexes_[1].size() > 0) {
        std::vector<int> skip = ignore;
        for (const PageDetection& d : found)
            skip.push_back(d.target);
        if (!settings_.steepKeepsFirstVotes)
            votes.perTarget.clear();
        // the finer keypoints join the frame's (after them, so the first search's votes still
        // name theirs); a picture larger than the covered size has the pixels already
        if (finerExtractor_ && &extractorFor(ink.size()) == &extractor_) {
            const auto start = Clock::now();
            std::vector<cv::KeyPoint> finer;
            cv::Mat finerDescriptors;
            finerExtractor_->detect(lines, finer, finerDescriptors);
            keypoints.insert(keypoints.end(), finer.begin(), finer.end());
            descriptors.push_back(finerDescriptors);
            stats_.featureMs += millis(start, Clock::now());
        }
        stats_.steep = true;
        search(1, ink, lines, keypoints, descriptors, 0, maxPages - int(found.size()), skip, votes,
               found);
    }
    std::sort(found.begin(), found.end(),
              [](const PageDetection& a, const PageDetection& b) { return a.inliers > b.inliers; });
    return found;
}

void PageRecognizer::search(int pass, const cv::Mat& ink, const cv::Mat& lines,
                            const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& descriptors,
                            int firstQuery, int maxPages, const std::vector<int>& ignore,
                            Votes& carried, std::vector<PageDetection>& found) const {
    using Clock = CpuClock;
    const DescriptorIndex& index = indexes_[size_t(pass)];
    const int minMatches = pass == 0 ? settings_.minMatches : settings_.steepMinMatches;
    const int maxCandidates = pass == 0 ? settings_.maxCandidates : settings_.steepMaxCandidates;
    const int maxConfirmations =
        pass == 0 ? settings_.maxConfirmations : settings_.steepMaxConfirmations;
    ++stats_.passes;
    const auto t1 = Clock::now();
    std::vector<DescriptorMatch> all;
    index.match(descriptors.rowRange(firstQuery, descriptors.rows), settings_.maxDistance, all);
    for (DescriptorMatch& m : all)
        m.query += firstQuery;
    const auto tIndex = Clock::now();

    // Each match says, through the keypoints' orientation and scale and the view it was seen in,
    // how the page lies in the frame: its turn, its scale and where its center is. Matches of the
    // right page agree, a wrong page's scatter. Votes first on turn and scale, then, among the
    // matches near the strongest vote, on the center; the matches near both go on.
    const size_t targets = dataset_.size();
    std::vector<uint8_t> ignored(targets, 0);
    for (int t : ignore)
        if (t >= 0 && t < int(targets))
            ignored[size_t(t)] = 1;
    std::vector<std::vector<Vote>>& votes = carried.perTarget;
    votes.resize(targets);
    for (size_t t = 0; t < targets; ++t)
        if (ignored[t])
            votes[t].clear();
    for (const DescriptorMatch& m : all) {
        const IndexedFeature& f = index.feature(m.feature);
        if (ignored[size_t(f.target)] ||
            float(m.distance) >= settings_.ratio * float(m.secondDistance))
            continue;
        votes[size_t(f.target)].push_back(
            makeVote(m, keypoints[size_t(m.query)], dataset_.targets()[size_t(f.target)], f.point));
    }
    size_t kept = 0;
    std::vector<std::vector<const Vote*>> agreeing(targets);
    std::vector<int> perTarget(targets, 0);
    for (size_t t = 0; t < targets; ++t) {
        kept += votes[t].size();
        agreeingMatches(votes[t], dataset_.targets()[t], minMatches, settings_.votePeaks,
                        agreeing[t]);
        perTarget[t] = int(agreeing[t].size());
    }
    std::vector<int> order;
    for (int t = 0; t < int(targets); ++t)
        if (perTarget[size_t(t)] >= minMatches)
            order.push_back(t);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return perTarget[size_t(a)] > perTarget[size_t(b)]; });
    if (int(order.size()) > maxCandidates)
        order.resize(size_t(maxCandidates));
    const auto t2 = Clock::now();
    // a RANSAC fit is cheap, the confirmation is not: fit every candidate, confirm the best fits
    std::vector<Candidate> fitted;
    for (int t : order) {
        Candidate candidate;
        std::vector<std::pair<int, int>> matches;
        for (const Vote* v : agreeing[size_t(t)])
            matches.emplace_back(v->query, v->point);
        bool ok = fitCandidate(t, keypoints, matches, ink.size(), candidate);
        if (ok)
            fitted.push_back(candidate);
        else
            stats_.attempts.push_back({t, 0, candidate.inliers, pass, 0});
    }
    std::sort(fitted.begin(), fitted.end(),
              [](const Candidate& a, const Candidate& b) { return a.inliers > b.inliers; });
    stats_.ransacMs += millis(t2, Clock::now());
    int confirmations = 0;
    const size_t before = found.size();
    for (const Candidate& candidate : fitted) {
        if (int(found.size() - before) >= maxPages || confirmations >= maxConfirmations)
            break;
        ++confirmations;
        stats_.attempts.push_back({candidate.target, 1, candidate.inliers, pass, 0});
        PageDetection detection;
        if (confirmCandidate(ink, lines, candidate, keypoints, descriptors, detection))
            found.push_back(std::move(detection));
    }
    const auto t3 = Clock::now();
    stats_.matches += int(kept);
    stats_.candidates += int(fitted.size());
    stats_.matchMs += millis(t1, t2);
    stats_.indexMs += millis(t1, tIndex);
    stats_.verifyMs += millis(t2, t3);
    (pass == 0 ? stats_.matchesPerTarget : stats_.steepMatchesPerTarget) = perTarget;
}

} // namespace bv
