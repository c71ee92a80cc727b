#include "engine/ar/PageRecognizer.h"

#include "engine/ar/CpuClock.h"
#include "engine/ar/GuidedMatcher.h"
#include "engine/ar/Homography.h"
#include "engine/ar/MotionSmear.h"
#include "engine/ar/PageVotes.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace bv {
namespace {

// The share of the lines picture that is faint grey, neither paper nor line, from every eighth
// pixel (plenty for a share). A sharp, well-lit page has little of it (the soft edges of its
// lines); sensor noise lifted by a dim lamp, JPEG's ringing, a blur and a dark crayon's halos
// leave much.
float faintShare(const cv::Mat& lines) {
    int samples = 0, faint = 0;
    for (int y = 0; y < lines.rows; y += 4) {
        const uint8_t* l = lines.ptr<uint8_t>(y);
        for (int x = 0; x < lines.cols; x += 2, ++samples)
            faint += l[x] >= 200 && l[x] < 250;
    }
    return samples > 0 ? float(faint) / float(samples) : 0.0f;
}

} // namespace

struct PageRecognizer::Frame {
    const cv::Mat& ink;
    cv::Mat lines; // FeatureExtractor::linesOnly of the ink: what keypoints and checks are made on
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    // keypoints [squeezedBegin, squeezedEnd) were found in a copy of the lines squeezed along
    // the smear of a moving camera; this maps offsets there to offsets in the frame
    int squeezedBegin = 0, squeezedEnd = 0;
    int coarseBegin = 0, coarseEnd = 0;       // the coarser keypoints
    int steepSkipsFrom = 0, steepSkipsTo = 0; // keypoints the steep search does not match
    cv::Matx22f squeezedToFrame = cv::Matx22f::eye();
};

struct PageRecognizer::Votes {
    std::vector<std::vector<PageVote>> perTarget;
};

struct PageRecognizer::Fit {
    cv::Matx33d homography;
    int inliers = 0;
    std::vector<cv::Point2f> pagePoints, framePoints; // the guided matches
    std::vector<uint8_t> inlierMask;                  // of those
};

PageRecognizer::PageRecognizer(PageDataset dataset, RecognizerSettings settings)
    : dataset_(std::move(dataset)), settings_(settings), extractor_(settings.frameFeatures),
      indexes_{DescriptorIndex(settings.searches[RecognizerSettings::FirstSearch].index),
               DescriptorIndex(settings.searches[RecognizerSettings::SteepSearch].index)},
      verifier_(dataset_, settings.softCorrelationSigma, settings.minAreaFraction) {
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
        coarse.maxFeatures = settings_.smearFeatures;
        squeezedExtractor_.emplace(coarse);
    }
    for (size_t t = 0; t < dataset_.size(); ++t) {
        const PageTarget& target = dataset_.targets()[t];
        // each search indexes the points of its own views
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
    const int extra = int(std::ceil(std::log(over) / std::log(double(PyramidScale))));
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

std::vector<PageDetection> PageRecognizer::detect(const cv::Mat& ink, int maxPages,
                                                  const std::vector<int>& ignore) const {
    std::vector<PageDetection> found;
    // a picture this small holds no recognisable page (and the detector needs a margin)
    if (ink.cols < 64 || ink.rows < 64 || dataset_.empty())
        return found;
    CV_Assert(ink.type() == CV_8UC1);
    const auto t0 = CpuClock::now();
    // keypoints and descriptors of the lines alone: a dark fill hides none of them; the
    // alignment and the checks below see the ink as it is
    Frame frame{ink, {}, {}, {}};
    FeatureExtractor::linesOnly(ink, frame.lines,
                                int(std::lround(15.0 * std::max(ink.cols, ink.rows) / 640.0)));
    stats_ = RecognizerStats{};
    // the extra scales are made for the pictures the frame's own levels cover; a larger one has
    // the pixels for the finer scales already, and its own coarser levels
    const bool covered = &extractorFor(ink.size()) == &extractor_;
    const bool squeezes = covered && coarseExtractor_ && settings_.smearSqueeze > 1.0f;
    const MotionSmear smear = squeezes ? measureSmear(frame.lines) : MotionSmear{};
    stats_.anisotropy = smear.anisotropy;
    stats_.faint = faintShare(frame.lines);
    stats_.featureMs = millisSince(t0);

    // Each step adds its keypoints after those before, so the votes already cast still name
    // theirs, and looks at the first views again with the new ones; the next runs only when
    // nothing was found. A smeared frame goes to the squeezed copy before the coarser keypoints;
    // its own would most often find nothing, and join only the steep search. A grainy frame (a
    // dim lamp, a cheap camera, a dark coloring) starts with the coarser keypoints, which find it
    // more often than the others do; a clean one with its own, which are the most exact.
    const bool smeared = squeezes && smear.anisotropy < settings_.smearedBelow;
    const bool grainy =
        coarseExtractor_ && covered && stats_.faint > settings_.coarseFirstFaintAbove;
    using enum KeypointSet;
    std::array<KeypointSet, 3> steps =
        smeared ? std::array{Squeezed, Coarser, None} : std::array{Own, Coarser, Squeezed};
    if (grainy)
        std::swap(steps[0], steps[1]);
    Votes votes;
    std::vector<PageDetection> softened; // see below
    for (KeypointSet set : steps) {
        if (int(found.size()) >= maxPages) {
            // A grainy frame's page that the coarser keypoints found, and whose lines agreed
            // only once softened, may be placed from part of the page only: the frame's own
            // keypoints look once more, and the page they find takes its place.
            const bool onlySoftened = std::all_of(
                found.begin(), found.end(), [](const PageDetection& d) { return d.softened; });
            if (!(grainy && !smeared && set == Own && onlySoftened))
                break;
            softened.swap(found);
            found.clear();
        }
        const int first = int(frame.keypoints.size());
        bool added = false;
        if (set == KeypointSet::Own) {
            addOwnKeypoints(frame);
            added = true; // even without any: the search keeps its count
        } else if (set == KeypointSet::Coarser && coarseExtractor_ && covered) {
            added = stats_.coarse = addCoarseKeypoints(frame);
        } else if (set == KeypointSet::Squeezed &&
                   (smeared || (squeezes && smear.anisotropy < settings_.slightlySmearedBelow))) {
            added = stats_.squeezed = addSqueezedKeypoints(frame, smear);
        }
        if (added)
            search(RecognizerSettings::FirstSearch, frame, first, maxPages, ignore, votes, found);
        if (!softened.empty()) {
            // the same pages found again replace the first placements; anything else keeps them
            const bool same = found.size() == softened.size() &&
                              std::equal(found.begin(), found.end(), softened.begin(),
                                         [](const PageDetection& a, const PageDetection& b) {
                                             return a.target == b.target;
                                         });
            if (!same)
                found.swap(softened);
            break;
        }
    }
    // The steep views only when the others found nothing: a page seen at a slant most often
    // shows up in them, and a frame with a page in it costs what it did.
    if (int(found.size()) < maxPages && indexes_[RecognizerSettings::SteepSearch].size() > 0) {
        std::vector<int> skip = ignore;
        for (const PageDetection& d : found)
            skip.push_back(d.target);
        if (!settings_.steepKeepsFirstVotes)
            votes.perTarget.clear();
        if (smeared) {
            // the coarser keypoints' votes from the first views count again; matched against
            // the steep views too, they would add the cost of a search and little else
            frame.steepSkipsFrom = frame.coarseBegin;
            frame.steepSkipsTo = frame.coarseEnd;
            addOwnKeypoints(frame);
        }
        if (finerExtractor_ && covered)
            addFinerKeypoints(frame);
        stats_.steep = true;
        search(RecognizerSettings::SteepSearch, frame, 0, maxPages - int(found.size()), skip, votes,
               found);
    }
    std::sort(found.begin(), found.end(),
              [](const PageDetection& a, const PageDetection& b) { return a.inliers > b.inliers; });
    return found;
}

void PageRecognizer::addOwnKeypoints(Frame& frame) const {
    const auto start = CpuClock::now();
    std::vector<cv::KeyPoint> own;
    cv::Mat ownDescriptors;
    extractorFor(frame.ink.size()).detect(frame.lines, own, ownDescriptors);
    if (frame.keypoints.empty()) {
        frame.keypoints.swap(own);
        frame.descriptors = ownDescriptors;
    } else {
        frame.keypoints.insert(frame.keypoints.end(), own.begin(), own.end());
        frame.descriptors.push_back(ownDescriptors);
    }
    stats_.keypoints = int(frame.keypoints.size());
    stats_.featureMs += millisSince(start);
}

bool PageRecognizer::addCoarseKeypoints(Frame& frame) const {
    const auto start = CpuClock::now();
    const cv::Mat& ink = frame.ink;
    const float scale = std::pow(PyramidScale, float(settings_.coarseShift));
    cv::Mat shrunk;
    cv::resize(frame.lines, shrunk,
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
    frame.coarseBegin = int(frame.keypoints.size());
    frame.keypoints.insert(frame.keypoints.end(), coarse.begin(), coarse.end());
    frame.coarseEnd = int(frame.keypoints.size());
    if (!coarse.empty())
        frame.descriptors.push_back(coarseDescriptors);
    stats_.keypoints = int(frame.keypoints.size());
    stats_.featureMs += millisSince(start);
    return !coarse.empty();
}

bool PageRecognizer::addSqueezedKeypoints(Frame& frame, const MotionSmear& smear) const {
    const auto start = CpuClock::now();
    // the smear is itself the low-pass along its direction, so plain interpolation will do
    cv::Mat squeezed;
    cv::Matx22f toFrame;
    cv::Point2f origin;
    squeezeAlong(frame.lines, smear, settings_.smearSqueeze, squeezed, toFrame, origin);
    std::vector<cv::KeyPoint> found;
    cv::Mat foundDescriptors;
    if (squeezed.cols >= 64 && squeezed.rows >= 64)
        squeezedExtractor_->detect(squeezed, found, foundDescriptors);
    for (cv::KeyPoint& k : found) {
        const cv::Vec2f p = toFrame * cv::Vec2f(k.pt.x, k.pt.y);
        k.pt = origin + cv::Point2f(p[0], p[1]);
    }
    if (!found.empty()) {
        frame.squeezedBegin = int(frame.keypoints.size());
        frame.squeezedToFrame = toFrame;
        frame.keypoints.insert(frame.keypoints.end(), found.begin(), found.end());
        frame.squeezedEnd = int(frame.keypoints.size());
        frame.descriptors.push_back(foundDescriptors);
    }
    stats_.keypoints = int(frame.keypoints.size());
    stats_.featureMs += millisSince(start);
    return !found.empty();
}

void PageRecognizer::addFinerKeypoints(Frame& frame) const {
    const auto start = CpuClock::now();
    std::vector<cv::KeyPoint> finer;
    cv::Mat finerDescriptors;
    finerExtractor_->detect(frame.lines, finer, finerDescriptors);
    frame.keypoints.insert(frame.keypoints.end(), finer.begin(), finer.end());
    frame.descriptors.push_back(finerDescriptors);
    stats_.featureMs += millisSince(start);
}

void PageRecognizer::search(int pass, const Frame& frame, int firstQuery, int maxPages,
                            const std::vector<int>& ignore, Votes& votes,
                            std::vector<PageDetection>& found) const {
    const SearchSettings& search = settings_.searches[size_t(pass)];
    ++stats_.passes;
    const auto t1 = CpuClock::now();
    std::vector<uint8_t> ignored(dataset_.size(), 0);
    for (int t : ignore)
        if (t >= 0 && t < int(dataset_.size()))
            ignored[size_t(t)] = 1;
    castVotes(pass, frame, firstQuery, ignored, votes);
    std::vector<std::vector<const PageVote*>> agreeing;
    const std::vector<int> order = rankPages(pass, votes, agreeing);
    const auto t2 = CpuClock::now();
    // a RANSAC fit is cheap, the confirmation is not: fit every candidate, confirm the best fits
    std::vector<Candidate> fitted;
    for (int t : order) {
        Candidate candidate;
        std::vector<std::pair<int, int>> matches;
        for (const PageVote* v : agreeing[size_t(t)])
            matches.emplace_back(v->query, v->point);
        if (fitCandidate(t, frame.keypoints, matches, search.minMatches, frame.ink.size(),
                         candidate))
            fitted.push_back(candidate);
        else
            stats_.attempts.push_back({t, 0, candidate.inliers, pass, 0, 0, stats_.passes});
    }
    std::sort(fitted.begin(), fitted.end(),
              [](const Candidate& a, const Candidate& b) { return a.inliers > b.inliers; });
    stats_.ransacMs += millisSince(t2);
    int confirmations = 0;
    const size_t before = found.size();
    for (const Candidate& candidate : fitted) {
        if (int(found.size() - before) >= maxPages || confirmations >= search.maxConfirmations)
            break;
        ++confirmations;
        stats_.attempts.push_back(
            {candidate.target, 1, candidate.inliers, pass, 0, 0, stats_.passes});
        PageDetection detection;
        if (confirmCandidate(frame, candidate, detection))
            found.push_back(std::move(detection));
    }
    stats_.candidates += int(fitted.size());
    stats_.matchMs += millis(t1, t2);
    stats_.verifyMs += millisSince(t2);
}

void PageRecognizer::castVotes(int pass, const Frame& frame, int firstQuery,
                               const std::vector<uint8_t>& ignored, Votes& votes) const {
    const auto start = CpuClock::now();
    const DescriptorIndex& index = indexes_[size_t(pass)];
    std::vector<cv::Range> rows;
    if (pass == RecognizerSettings::SteepSearch && frame.steepSkipsTo > frame.steepSkipsFrom) {
        rows = {cv::Range(firstQuery, std::max(firstQuery, frame.steepSkipsFrom)),
                cv::Range(std::max(firstQuery, frame.steepSkipsTo), frame.descriptors.rows)};
    } else {
        rows = {cv::Range(firstQuery, frame.descriptors.rows)};
    }
    std::vector<DescriptorMatch> all, some;
    for (const cv::Range& range : rows) {
        if (range.size() <= 0)
            continue;
        index.match(frame.descriptors.rowRange(range), settings_.maxDistance, some);
        for (DescriptorMatch& m : some)
            m.query += range.start;
        all.insert(all.end(), some.begin(), some.end());
    }
    stats_.indexMs += millisSince(start);
    votes.perTarget.resize(dataset_.size());
    for (size_t t = 0; t < dataset_.size(); ++t)
        if (ignored[t])
            votes.perTarget[t].clear();
    for (const DescriptorMatch& m : all) {
        const IndexedFeature& f = index.feature(m.feature);
        if (ignored[size_t(f.target)] ||
            float(m.distance) >= settings_.ratio * float(m.secondDistance))
            continue;
        votes.perTarget[size_t(f.target)].push_back(makeVote(
            m, frame.keypoints[size_t(m.query)], dataset_.targets()[size_t(f.target)], f.point,
            m.query >= frame.squeezedBegin && m.query < frame.squeezedEnd ? frame.squeezedToFrame
                                                                          : cv::Matx22f::eye()));
    }
}

std::vector<int>
PageRecognizer::rankPages(int pass, const Votes& votes,
                          std::vector<std::vector<const PageVote*>>& agreeing) const {
    const SearchSettings& search = settings_.searches[size_t(pass)];
    const size_t targets = dataset_.size();
    agreeing.assign(targets, {});
    std::vector<int>& perTarget = stats_.matchesPerTarget[size_t(pass)];
    perTarget.assign(targets, 0);
    std::vector<int> order;
    for (size_t t = 0; t < targets; ++t) {
        stats_.matches += int(votes.perTarget[t].size());
        agreeingMatches(votes.perTarget[t], dataset_.targets()[t], search.minMatches,
                        settings_.votePeaks, agreeing[t]);
        perTarget[t] = int(agreeing[t].size());
        if (perTarget[t] >= search.minMatches)
            order.push_back(int(t));
    }
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return perTarget[size_t(a)] > perTarget[size_t(b)]; });
    if (int(order.size()) > search.maxCandidates)
        order.resize(size_t(search.maxCandidates));
    return order;
}

bool PageRecognizer::fitCandidate(int target, const std::vector<cv::KeyPoint>& keypoints,
                                  const std::vector<std::pair<int, int>>& matches, int minMatches,
                                  cv::Size frameSize, Candidate& candidate) const {
    const PageTarget& t = dataset_.targets()[size_t(target)];
    std::vector<cv::Point2f> pagePoints, framePoints;
    for (const auto& [query, point] : matches) {
        pagePoints.push_back(t.points[size_t(point)]);
        framePoints.push_back(keypoints[size_t(query)].pt);
    }
    if (int(pagePoints.size()) < minMatches)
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

bool PageRecognizer::confirmCandidate(const Frame& frame, const Candidate& candidate,
                                      PageDetection& detection) const {
    const auto start = CpuClock::now();
    Fit fit;
    guidedFit(frame, candidate, fit);
    stats_.guidedMs += millisSince(start);
    RecognizerStats::Attempt& attempt = stats_.attempts.back();
    attempt.inliers = fit.inliers;
    if (fit.inliers < settings_.minInliers)
        return false;
    attempt.stage = 2;
    if (!verify(frame, candidate.target, fit, attempt))
        return false;
    attempt.stage = 5;

    detection.target = candidate.target;
    detection.homography = fit.homography;
    detection.corners =
        corners(fit.homography, dataset_.targets()[size_t(candidate.target)].imageSize);
    detection.inliers = fit.inliers;
    detection.correlation = std::max(attempt.correlation, attempt.softCorrelation);
    detection.softened = attempt.correlation < settings_.minCorrelation;
    detection.pagePoints.clear();
    detection.framePoints.clear();
    for (size_t i = 0; i < fit.inlierMask.size(); ++i) {
        if (!fit.inlierMask[i])
            continue;
        detection.pagePoints.push_back(fit.pagePoints[i]);
        detection.framePoints.push_back(fit.framePoints[i]);
    }
    return true;
}

void PageRecognizer::guidedFit(const Frame& frame, const Candidate& candidate, Fit& fit) const {
    // A first homography often fits one part of the page only and misplaces the far side;
    // fitted again to the guided matches it reaches further, so it guides once more while that
    // wins points.
    const PageTarget& t = dataset_.targets()[size_t(candidate.target)];
    GuidedMatcher matcher(frame.keypoints, frame.descriptors, frame.ink.size(),
                          {settings_.refineRadius, settings_.maxDistance + 8,
                           extractorFor(frame.ink.size()).settings().levels - 1, 3.0f});
    fit.homography = candidate.homography;
    fit.inliers = 0;
    std::vector<cv::Point2f> guidedPage, guidedFrame;
    std::vector<uint8_t> guidedMask;
    for (int round = 0; round < settings_.guidedRounds; ++round) {
        matcher.match(t, candidate.views, fit.homography, guidedPage, guidedFrame);
        const int needed = std::max(candidate.inliers, fit.inliers + fit.inliers / 10 + 1);
        if (int(guidedPage.size()) < needed)
            break;
        cv::Mat g =
            cv::findHomography(guidedPage, guidedFrame, cv::USAC_DEFAULT,
                               std::min(3.0f, settings_.ransacThreshold), guidedMask, 1000, 0.995);
        const int guidedInliers = g.empty() ? 0 : cv::countNonZero(guidedMask);
        if (guidedInliers < needed ||
            !plausible(cv::Matx33d(g), candidate.target, frame.ink.size()))
            break;
        fit.homography = cv::Matx33d(g);
        fit.inliers = guidedInliers;
        fit.pagePoints.swap(guidedPage);
        fit.framePoints.swap(guidedFrame);
        fit.inlierMask.swap(guidedMask);
    }
}

bool PageRecognizer::verify(const Frame& frame, int target, Fit& fit,
                            RecognizerStats::Attempt& attempt) const {
    // a cheap look before the alignment when the evidence is thin: a wrong page that shares the
    // common drawing gets this far
    if (fit.inliers < 4 * settings_.minInliers) {
        const auto start = CpuClock::now();
        attempt.correlation = correlation(frame.lines, fit.homography, target);
        stats_.correlationMs += millisSince(start);
        if (attempt.correlation < settings_.minCorrelation * 0.5f)
            return false;
    }
    attempt.stage = 3;
    auto clock = CpuClock::now();
    if (settings_.alignPasses > 0) {
        cv::Matx33d aligned = fit.homography;
        if (aligners_[size_t(target)].refine(frame.ink, aligned, settings_.alignPasses) >= 12 &&
            plausible(aligned, target, frame.ink.size()))
            fit.homography = aligned;
    }
    stats_.alignMs += millisSince(clock);
    clock = CpuClock::now();
    attempt.correlation = correlation(frame.lines, fit.homography, target);
    stats_.correlationMs += millisSince(clock);
    attempt.stage = 4;
    if (attempt.correlation < settings_.minCorrelation) {
        // smeared lines miss the page's sharp ones by a pixel or two; softened, the right page
        // meets them again while another page's stay as far off as they were
        clock = CpuClock::now();
        attempt.softCorrelation = correlation(frame.lines, fit.homography, target, true);
        stats_.correlationMs += millisSince(clock);
        if (attempt.softCorrelation < settings_.minCorrelation)
            return false;
    }
    return true;
}

} // namespace bv
