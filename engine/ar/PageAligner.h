#pragma once
// Sub-pixel alignment of a page's picture with a camera frame. The page's reference picture is
// drawn into the frame with the current homography, both are reduced to their dark strokes
// (which ignores colored fills and uneven light), and pyramidal Lucas-Kanade flow moves each
// well-textured page point onto the frame; the homography is then fitted again to those points.
// It corrects the few pixels of error that feature positions leave, and the drift of tracking;
// polish() then aligns a page held still to the tenth of a pixel a steep view's far edge needs.

#include "engine/ar/PageDataset.h"

#include <opencv2/core.hpp>

#include <vector>

namespace bv {

struct AlignSettings {
    int points = 120;       // page points followed per pass
    int window = 15;        // flow window, frame pixels
    int flowLevels = 2;     // pyramid levels of the flow above the base
    float threshold = 2.0f; // RANSAC threshold of the fit, frame pixels
};

class PageAligner {
public:
    explicit PageAligner(const PageTarget& target, AlignSettings settings = {});

    // Moves `homography` (page image pixels -> frame pixels) onto the frame. Returns how many
    // points agree with the result; 0 when the page could not be aligned (homography untouched).
    int refine(const cv::Mat& frameInk, cv::Matx33d& homography, int passes = 2) const;

    // A dense, finer alignment of a page refine() has aligned (worth it on a page held still):
    // every pixel on and beside the page's drawn strokes, not a hundred points, is matched with
    // the frame's strokes (Gauss-Newton on the homography, with a gain and an offset between the
    // two, robust to strokes only one of them has). Returns the correlation reached, or 0 when it
    // lowered the correlation (over the whole page or over its inside away from the outline) by
    // more than a hair, ended below what an aligned page reaches, moved a corner more than
    // `maxMove` frame pixels or ended far from where the page's inside alone puts a corner
    // (homography untouched then).
    double polish(const cv::Mat& frameInk, cv::Matx33d& homography, float maxMove = 2.5f) const;

    // The dark strokes of an ink picture: bright where a line is, zero on paper and fills.
    static void strokes(const cv::Mat& ink, cv::Mat& out);

private:
    int pass(const cv::Mat& frameInk, cv::Matx33d& homography, int shrink) const;

    AlignSettings settings_;
    cv::Size pageSize_;
    std::vector<cv::Mat> pyramid_;        // reference picture, halved per level
    std::vector<cv::Point2f> pagePoints_; // well-textured points away from the page edge
    cv::Mat regions_; // the reference's paper between its lines, one label a region (CV_16U): lines
                      // take the nearest one
    int regionCount_ = 0; // labels 1..regionCount_-1; 0 when none
};

} // namespace bv
