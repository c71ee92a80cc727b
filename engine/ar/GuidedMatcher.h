#pragma once
// Matches guided by a homography: every point of a page against the frame keypoints that landed
// near its projection, at about the scale the homography predicts for it. Points the ratio test
// threw away come back this way, and a homography fitted to one part of the page reaches the
// rest. Each frame keypoint keeps its nearest page point (by descriptor distance).
// Built once per frame; it reads the keypoints and descriptors it is given, which must outlive it.

#include "engine/ar/PageDataset.h"

#include <opencv2/core.hpp>

#include <vector>

namespace bv {

struct GuidedMatchSettings {
    float radius = 8.0f;   // frame pixels between a point's projection and a keypoint
    int maxDistance = 72;  // descriptor bits of 256
    int lastOctave = 2;    // the coarsest pyramid level of the frame's keypoints
    float octaveSlack = 3; // levels a keypoint may lie from the one predicted for its point
};

class GuidedMatcher {
public:
    GuidedMatcher(const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& descriptors,
                  cv::Size frame, GuidedMatchSettings settings);

    // The matches of `target`'s points seen in the views flagged in `views`, through
    // `homography` (page pixels -> frame pixels): page side and frame side, in keypoint order.
    void match(const PageTarget& target, const std::vector<uint8_t>& views,
               const cv::Matx33d& homography, std::vector<cv::Point2f>& pagePoints,
               std::vector<cv::Point2f>& framePoints);

private:
    // Keypoints bucketed by position, each cell's held together with what the search tests
    // first, so a look at a cell reads one stretch of memory.
    class Grid {
    public:
        struct Item {
            cv::Point2f pt;
            float octave;
            int keypoint;
        };
        Grid(const std::vector<cv::KeyPoint>& keypoints, cv::Size frame, int cell);
        template <typename F> void near(cv::Point2f p, float radius, F&& visit) const;

    private:
        int cellIndex(cv::Point2f p) const;
        int cell_, cols_, rows_;
        std::vector<int> start_;
        std::vector<Item> items_;
    };

    const std::vector<cv::KeyPoint>& keypoints_;
    const cv::Mat& descriptors_;
    cv::Size frame_;
    GuidedMatchSettings settings_;
    Grid grid_;
    std::vector<int> bestPoint_, bestDistance_; // per keypoint, of the last match()
};

} // namespace bv
