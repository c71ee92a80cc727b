#pragma once
// Finds pages of a dataset in a camera frame. Keypoints of the frame are matched against the
// features of every page at once; each page's matches vote on the rotation and scale between
// page and frame, and the pages with the most agreeing matches get a RANSAC homography, more
// matches guided by it and a sub-pixel alignment. A page is only reported when the result is
// believable: enough inliers, a convex, non-mirrored, reasonably sized outline, and a frame
// that, mapped back onto the page, correlates with what only this page has (the drawing that
// all pages share is taken out first). That last test keeps wrong pages out.
//
// The search runs in steps. The first looks at the views of every page that every frame is
// matched against (PageTarget::viewPasses 0). Only when it finds nothing does a second look at
// the same views with keypoints of coarser scales added (a blurred or noisy frame keeps its lines
// there), and only when that finds nothing too a third at the steepest views (1), with the
// earlier votes counted again and keypoints of finer scales than the frame's own added: a page
// held at a slant or seen by a shaking camera is found at the cost of more looks, and a frame
// with a page in plain sight costs no more than one search. A grainy frame (a dim lamp's noise,
// JPEG, a dark coloring) takes the first two the other way round, coarser keypoints first, and a
// smeared one starts with a copy squeezed along its smear (MotionSmear.h).

#include "engine/ar/DescriptorIndex.h"
#include "engine/ar/FeatureExtractor.h"
#include "engine/ar/PageAligner.h"
#include "engine/ar/PageDataset.h"
#include "engine/ar/PageVerifier.h"

#include <opencv2/core.hpp>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace bv {

struct MotionSmear;
struct PageVote;

using PageCorners = std::array<cv::Point2f, 4>; // top-left, top-right, bottom-left, bottom-right

// One search over a set of views of every page (PageTarget::viewPasses names them): how its
// features are indexed and how many pages it tries.
struct SearchSettings {
    DescriptorIndexSettings index{};
    int minMatches = 8;       // a page with fewer agreeing matches is not tried
    int maxCandidates = 4;    // pages fitted per frame, most agreeing matches first
    int maxConfirmations = 2; // of those, the best fits checked in full
};

struct RecognizerSettings {
    static constexpr int FirstSearch = 0, SteepSearch = 1;    // indexes of `searches`
    FeatureSettings frameFeatures{1000, PyramidScale, 3, 16}; // levels for pictures up to 960 px
    int maxDistance = 64;                                     // bits of 256
    float ratio = 0.9f; // nearest / second nearest of another point of the same page
    int votePeaks = 4;  // strongest turns and scales of a page's matches looked at
    std::array<SearchSettings, 2> searches{{
        {},
        // the steep views: fewer tables (they hold more and are read less often); more agreeing
        // matches, since with both searches' votes chance agrees more; more pages fitted, since
        // a fit is cheap and a steep page's matches rank it low
        {DescriptorIndexSettings{10}, 14, 20, 3},
    }};
    bool steepKeepsFirstVotes = true; // the steep search counts the first search's matches too
    // and keypoints of finer scales than the frame's own, from it enlarged: a page held at a
    // slant shows its lines closer together than any view of it does at the frame's scale
    int steepFinerLevels = 2;
    int steepFinerFeatures = 660; // over those levels
    // Between the two, when the first finds nothing: keypoints of coarser scales than the
    // frame's own, from it shrunk `coarseShift` levels, matched against the first search's views
    // with its votes counted again. A frame smeared by a moving hand or steeped in noise keeps
    // its lines at those scales.
    int coarseShift = 3;
    int coarseLevels = 5;
    int coarseFeatures = 900;
    // A frame smeared by a moving camera (MotionSmear.h) is looked at in a copy squeezed
    // `smearSqueeze` times along the smear, with the coarser keypoints' levels: first, in place
    // of the frame's own keypoints, when its anisotropy is below `smearedBelow` (a sharp page's
    // hardly ever is); after the coarser keypoints, when they found nothing, when below
    // `slightlySmearedBelow`. 1 or less: never.
    float smearSqueeze = 2.0f;
    float smearedBelow = 0.6f;
    float slightlySmearedBelow = 0.75f;
    int smearFeatures = 900; // keypoints of the squeezed copy, over the coarser keypoints' levels
    // A grainy frame is looked at with the coarser keypoints first (before its own, or before
    // the squeezed copy when smeared): noise lifted by a dim lamp, JPEG's ringing or a dark
    // crayon's halos crowd the frame's own scale, and its lines stand out again at the coarser
    // ones. Grainy: more than this share of the lines picture faint grey. 1 or more: never.
    float coarseFirstFaintAbove = 0.1f;
    float ransacThreshold = 8.0f; // frame pixels; loose, the guided matches make it exact
    float refineRadius = 8.0f;    // frame pixels, for the matches guided by the first homography
    int guidedRounds = 3;         // of guided matching, while each wins a tenth more inliers
    int alignPasses = 1;          // sub-pixel alignment passes on the found page (0: none)
    int minInliers = 15;
    float minInlierRatio = 0.15f;
    float minCorrelation = 0.25f; // with the page's own drawing, see above
    // a frame whose lines are smeared correlates less; it may pass on both sides softened
    // this much (pixels of the small picture the test is made on)
    float softCorrelationSigma = 1.5f;
    float minAreaFraction = 0.003f; // of the frame
};

struct PageDetection {
    int target = -1;
    cv::Matx33d homography; // page image pixels -> frame pixels
    PageCorners corners;
    int inliers = 0;
    float correlation = 0.0f; // with the page's own drawing
    bool softened = false;    // the lines agreed only once softened (a smeared or grainy frame)
    std::vector<cv::Point2f> pagePoints;  // the inlier correspondences, page side
    std::vector<cv::Point2f> framePoints; // and frame side
};

// What the last detect() did, for tuning and benchmarks.
struct RecognizerStats {
    int keypoints = 0;
    int matches = 0;    // after the ratio test
    int candidates = 0; // pages fitted
    int passes = 0;     // searches run
    // whether the coarser keypoints, the squeezed copy's and the steep views were looked at
    bool coarse = false, squeezed = false, steep = false;
    float anisotropy = 1; // of the frame's gradients: low when smeared (MotionSmear.h)
    float faint = 0;      // share of the lines picture that is faint grey
    double featureMs = 0, matchMs = 0, verifyMs = 0;
    double indexMs = 0;                                                // part of matchMs
    double ransacMs = 0, guidedMs = 0, alignMs = 0, correlationMs = 0; // parts of verifyMs
    std::array<std::vector<int>, 2> matchesPerTarget; // agreeing matches, per search and page
    // how far each fitted page got: 1 fitted, 2 guided, 3 rough look, 4 aligned, 5 reported
    struct Attempt {
        int target = -1, stage = 0, inliers = 0, pass = 0;
        float correlation = 0, softCorrelation = 0;
        int search = 0; // which of the frame's searches, from 1
    };
    std::vector<Attempt> attempts;
};

class PageRecognizer {
public:
    explicit PageRecognizer(PageDataset dataset, RecognizerSettings settings = {});

    // `ink` as FeatureExtractor::inkImage makes it. Up to `maxPages` pages, best first (most
    // inliers); pages listed in `ignore` are not looked for.
    std::vector<PageDetection> detect(const cv::Mat& ink, int maxPages = 1,
                                      const std::vector<int>& ignore = {}) const;

    // Geometry test of a homography for a target in a frame of `frameSize`.
    bool plausible(const cv::Matx33d& homography, int target, cv::Size frameSize) const {
        return verifier_.plausible(homography, target, frameSize);
    }
    // Normalized correlation, in [-1, 1], of the frame mapped onto the page with the lines only
    // this page has; near 0 or below for any other page.
    // `soft`: both sides softened first (RecognizerSettings::softCorrelationSigma).
    float correlation(const cv::Mat& ink, const cv::Matx33d& homography, int target,
                      bool soft = false) const {
        return verifier_.correlation(ink, homography, target, soft);
    }

    const PageDataset& dataset() const { return dataset_; }
    // The sub-pixel alignment of one target's page (also what keeps tracking from drifting).
    const PageAligner& aligner(int target) const { return aligners_[size_t(target)]; }
    const RecognizerSettings& settings() const { return settings_; }
    const RecognizerStats& lastStats() const { return stats_; }
    size_t indexedFeatures() const { return indexes_[0].indexedSize() + indexes_[1].indexedSize(); }

    static PageCorners corners(const cv::Matx33d& homography, cv::Size pageSize);

private:
    struct Frame; // the frame's line picture, keypoints and descriptors
    struct Votes; // what the matches say about where each page is
    struct Candidate {
        int target = -1;
        cv::Matx33d homography;
        int inliers = 0;
        std::vector<uint8_t> views; // per view of the page: whether the frame looks like it
    };
    struct Fit; // a candidate's homography refined by guided matches, and those matches

    // Keypoints of coarser or finer scales than the frame's own, after its own (so the votes
    // already cast still name theirs). False when none were found.
    bool addCoarseKeypoints(Frame& frame) const;
    void addOwnKeypoints(Frame& frame) const;
    bool addSqueezedKeypoints(Frame& frame, const MotionSmear& smear) const;
    enum class KeypointSet { Own, Coarser, Squeezed, None };
    void addFinerKeypoints(Frame& frame) const;
    // One search (`pass` indexes RecognizerSettings::searches). Only the keypoints from
    // `firstQuery` on are matched (those before voted already); `votes` carries the votes from
    // one search into the next.
    void search(int pass, const Frame& frame, int firstQuery, int maxPages,
                const std::vector<int>& ignore, Votes& votes,
                std::vector<PageDetection>& found) const;
    void castVotes(int pass, const Frame& frame, int firstQuery,
                   const std::vector<uint8_t>& ignored, Votes& votes) const;
    // Pages with enough agreeing votes, most first, and those votes.
    std::vector<int> rankPages(int pass, const Votes& votes,
                               std::vector<std::vector<const PageVote*>>& agreeing) const;
    // `matches`: frame keypoint and page point
    bool fitCandidate(int target, const std::vector<cv::KeyPoint>& keypoints,
                      const std::vector<std::pair<int, int>>& matches, int minMatches,
                      cv::Size frameSize, Candidate& candidate) const;
    bool confirmCandidate(const Frame& frame, const Candidate& candidate,
                          PageDetection& detection) const;
    void guidedFit(const Frame& frame, const Candidate& candidate, Fit& fit) const;
    // The checks on a guided fit, and its sub-pixel alignment; false when it is not the page.
    bool verify(const Frame& frame, int target, Fit& fit, RecognizerStats::Attempt& attempt) const;

    PageDataset dataset_;
    RecognizerSettings settings_;
    const FeatureExtractor& extractorFor(cv::Size frame) const;

    FeatureExtractor extractor_;
    std::optional<FeatureExtractor> finerExtractor_;    // the finer levels of the steep search
    std::optional<FeatureExtractor> coarseExtractor_;   // the coarser levels of the second
    std::optional<FeatureExtractor> squeezedExtractor_; // the same for the squeezed copy
    // for larger pictures: more pyramid levels, by how many more they need
    mutable std::map<int, std::unique_ptr<FeatureExtractor>> largerExtractors_;
    mutable std::mutex largerMutex_;
    std::array<DescriptorIndex, 2> indexes_; // per search: the features of its views
    std::vector<PageAligner> aligners_;
    PageVerifier verifier_;
    mutable RecognizerStats stats_;
};

} // namespace bv
