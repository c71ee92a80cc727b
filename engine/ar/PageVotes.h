#pragma once
// The recognizer's first step after matching: each match between a frame keypoint and a page
// point says, through the keypoints' orientation and scale and the view the page point was seen
// in, how the page lies in the frame (its turn, its scale and where its center is). Matches of
// the right page agree, a wrong page's scatter. `agreeingMatches` keeps the matches of one page
// that agree, which are then fitted with a homography.

#include "engine/ar/DescriptorIndex.h"
#include "engine/ar/FeatureExtractor.h"
#include "engine/ar/PageDataset.h"

#include <opencv2/core.hpp>

#include <vector>

namespace bv {

// What one match says about where the page is.
struct PageVote {
    int query;      // frame keypoint
    int point;      // of the page
    float turn;     // direction of the page's top edge in the frame, degrees in [0, 360)
    float logScale; // frame pixels per page pixel, in pyramid levels
    cv::Point2f center;
};

// The vote of `match`, between frame keypoint `keypoint` and `point` of `target`.
// `toFrame`: offsets in the picture the keypoint was found in to offsets in the frame, for a
// keypoint found in a warped copy of the frame (its position is already the frame's).
PageVote makeVote(const DescriptorMatch& match, const cv::KeyPoint& keypoint,
                  const PageTarget& target, int point,
                  const cv::Matx22f& toFrame = cv::Matx22f::eye());

// The votes of one page that agree on where it is: first on turn and scale, then, among those,
// on the center. Only the `peaks` strongest turns and scales are looked at. Left empty when fewer
// than `minimum` agree.
void agreeingMatches(const std::vector<PageVote>& votes, const PageTarget& target, int minimum,
                     int peaks, std::vector<const PageVote*>& agreeing);

} // namespace bv
