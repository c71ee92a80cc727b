#pragma once
// The recognizer's last word on a page it fitted: is the outline one a real page can have, and
// does the frame, mapped back onto the page, show the lines that only this page has? Pages of
// one book share much of their drawing (border, badges, flowers), and a wrong page can collect
// many inliers on it; what the shared drawing is, is known from the dataset, so it is taken out
// of each page's lines first. The right page then correlates clearly, another page near 0.
// Built once per dataset. `correlation` keeps a scratch mask: one thread at a time.

#include "engine/ar/PageDataset.h"

#include <opencv2/core.hpp>

#include <vector>

namespace bv {

class PageVerifier {
public:
    // `softSigma`: pixels of the small picture the check is made on, for `correlation(.., true)`;
    // `minAreaFraction`: the smallest outline a page may have, as a share of the frame.
    PageVerifier(const PageDataset& dataset, float softSigma, float minAreaFraction);

    // Geometry test of a homography for a target in a frame of `frameSize`: every corner in
    // front of the camera, convex, not mirrored, not absurdly foreshortened, a sensible size.
    bool plausible(const cv::Matx33d& homography, int target, cv::Size frameSize) const;
    // Normalized correlation, in [-1, 1], of `ink` mapped onto the page with the lines only
    // this page has; 0 when the frame covers less than a fifth of the page.
    // `soft`: both sides softened first.
    float correlation(const cv::Mat& ink, const cv::Matx33d& homography, int target,
                      bool soft = false) const;

private:
    // where the frame covers the page, on the small picture of size `thumb`
    cv::Mat coverage(cv::Size frame, const cv::Matx33d& thumbToFrame, cv::Size thumb) const;

    std::vector<cv::Size> pageSizes_; // per target, pixels of the page image
    float softSigma_, minAreaFraction_;
    std::vector<cv::Mat> ownLines_;     // per target: small picture of its own lines, zero mean
    std::vector<cv::Mat> ownSoftLines_; // the same softened
    mutable cv::Mat frameMask_;         // all set, the size of the last frame
};

} // namespace bv
