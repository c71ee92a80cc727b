/*
 * Judges whether a homography really places a given page in a camera picture. The constructor
 * reduces each reference picture to a small map of its strokes and keeps what sets that page
 * apart, once sharp and once blurred. plausible() tests only the geometry of the projected
 * outline, without looking at pixels. correlation() warps the frame back onto the thumbnail, takes
 * the same stroke map of it and compares the two where coverage() says the frame really shows the
 * page. Targets are indexes in dataset order throughout.
 */
#include "engine/ar/PageVerifier.h"

#include "engine/ar/Homography.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace bv {
namespace {

constexpr int CorrelationWidth = 240;

// Dark thin strokes light up, flat areas (paper, colored fills, smooth lighting) go to zero.
cv::Mat lineMap(const cv::Mat& ink) {
    // The 3x3 mean stands for the stroke, the 11x11 mean for its surroundings. A black line one
    // pixel wide on paper of 200 gives about 133 and 182, so it scores 48; bright strokes come out
    // negative and are clipped to zero.
    cv::Mat f, fine, broad;
    ink.convertTo(f, CV_32F);
    cv::blur(f, fine, cv::Size(3, 3));
    cv::blur(f, broad, cv::Size(11, 11));
    cv::Mat lines = broad - fine;
    cv::max(lines, 0.0, lines);
    return lines;
}

// The Mat is passed by value but shares its pixels, so the caller's picture is normalized too. A
// flat picture has norm 0 and stays all zero, which later correlates as 0.
cv::Mat normalized(cv::Mat m) {
    m -= cv::mean(m)[0];
    const double norm = cv::norm(m);
    if (norm > 0)
        m /= norm;
    return m;
}

// Pearson correlation of two float pictures over the `covered` pixels set in `mask`.
float maskedCorrelation(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask, int covered) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int y = 0; y < a.rows; ++y) {
        const float* pa = a.ptr<float>(y);
        const float* pb = b.ptr<float>(y);
        const uint8_t* m = mask.ptr<uint8_t>(y);
        for (int x = 0; x < a.cols; ++x) {
            if (!m[x])
                continue;
            sa += pa[x];
            sb += pb[x];
            saa += double(pa[x]) * pa[x];
            sbb += double(pb[x]) * pb[x];
            sab += double(pa[x]) * pb[x];
        }
    }
    // `covered` must equal the number of set mask pixels. Means are removed again here because the
    // reference was centered over the whole thumbnail, not over this masked part.
    const double n = covered;
    const double cov = sab - sa * sb / n;
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    if (va <= 0 || vb <= 0)
        return 0.0f;
    return float(cov / std::sqrt(va * vb));
}

} // namespace

// The sigma is kept above zero because GaussianBlur derives its kernel size from it when given an
// empty size.
PageVerifier::PageVerifier(const PageDataset& dataset, float softSigma, float minAreaFraction)
    : softSigma_(std::max(0.1f, softSigma)), minAreaFraction_(minAreaFraction) {
    std::vector<cv::Mat> lines;
    for (const PageTarget& target : dataset.targets()) {
        pageSizes_.push_back(target.imageSize);
        cv::Mat thumbnail;
        // Narrow references keep their width; wider ones shrink in proportion, so 600x800 becomes
        // 240x320.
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
        // A stroke of 40 found on every page of this size cancels to 0, one found here alone stays
        // 40. The result is a new matrix, since normalized() writes in place and lines[t] still
        // feeds the averages of later pages.
        cv::Mat own = count > 0 ? lines[t] - others / count : lines[t].clone();
        ownLines_.push_back(normalized(own));
        cv::Mat soft;
        cv::GaussianBlur(own, soft, cv::Size(0, 0), softSigma_);
        ownSoftLines_.push_back(normalized(soft));
    }
}

bool PageVerifier::plausible(const cv::Matx33d& homography, int target, cv::Size frameSize) const {
    const cv::Size page = pageSizes_[size_t(target)];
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
        // With y pointing down, the outline turns the same way at each corner and every cross
        // product is positive; a mirrored page turns them negative.
        const double cross = double(b.x - a.x) * (c.y - b.y) - double(b.y - a.y) * (c.x - b.x);
        if (cross <= 0)
            return false; // concave, twisted or mirrored
        area += double(a.x) * b.y - double(b.x) * a.y;
        if (cv::norm(b - a) < 8.0)
            return false;
    }
    area *= 0.5;
    const double frameArea = double(frameSize.area());
    return area >= minAreaFraction_ * frameArea && area <= 50.0 * frameArea;
}

cv::Mat PageVerifier::coverage(cv::Size frame, const cv::Matx33d& toFrame, cv::Size thumb) const {
    // the frame's outline (a little inside, clear of the replicated border) mapped onto the page
    const cv::Matx33d toThumb = toFrame.inv();
    const float inset = 4.0f, right = float(frame.width) - 1 - inset,
                bottom = float(frame.height) - 1 - inset;
    std::vector<cv::Point> outline;
    for (cv::Point2f corner : {cv::Point2f(inset, inset), cv::Point2f(right, inset),
                               cv::Point2f(right, bottom), cv::Point2f(inset, bottom)}) {
        double z = 0;
        const cv::Point2f p = project(toThumb, corner, &z);
        // Stopping early leaves fewer than four points, which selects the per-pixel branch below.
        if (z <= 0)
            break;
        // Fixed point with 4 fractional bits, matching the shift given to fillConvexPoly: 10.5
        // becomes 168. The saturating cast clamps corners that land extremely far away.
        outline.emplace_back(cv::saturate_cast<int>(p.x * 16), cv::saturate_cast<int>(p.y * 16));
    }
    cv::Mat valid;
    if (outline.size() == 4) {
        valid = cv::Mat(thumb, CV_8U, cv::Scalar(0));
        cv::fillConvexPoly(valid, outline, cv::Scalar(255), cv::LINE_8, 4);
    } else {
        // the frame reaches beyond the page's horizon: map the frame's extent pixel by pixel
        if (frameMask_.size() != frame)
            frameMask_ = cv::Mat(frame, CV_8U, cv::Scalar(255));
        cv::warpPerspective(frameMask_, valid, toFrame, thumb,
                            cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                            cv::Scalar(0));
        // Trims three thumbnail pixels along the frame's edge, the counterpart of the inset above.
        cv::erode(valid, valid, cv::Mat(), cv::Point(-1, -1), 3);
    }
    return valid;
}

float PageVerifier::correlation(const cv::Mat& ink, const cv::Matx33d& homography, int target,
                                bool soft) const {
    const cv::Size page = pageSizes_[size_t(target)];
    const cv::Mat& reference = (soft ? ownSoftLines_ : ownLines_)[size_t(target)];
    const cv::Size thumb = reference.size();
    const double sx = double(page.width) / thumb.width;
    const double sy = double(page.height) / thumb.height;
    // Maps pixel centers, not corners: at a scale of 4, thumbnail pixel 0 lands on page position
    // 1.5, the middle of page pixels 0 to 3.
    const cv::Matx33d fromThumb(sx, 0, 0.5 * sx - 0.5, 0, sy, 0.5 * sy - 0.5, 0, 0, 1);
    const cv::Matx33d toFrame = homography * fromThumb;
    cv::Mat patch;
    // Replicating the border avoids a false dark edge that lineMap() would take for a stroke.
    cv::warpPerspective(ink, patch, toFrame, thumb, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                        cv::BORDER_REPLICATE);
    const cv::Mat valid = coverage(ink.size(), toFrame, thumb);
    const int covered = cv::countNonZero(valid);
    // With less than a fifth of the page in view, 15360 pixels of a 240x320 thumbnail, the score
    // is 0, the same as no match.
    if (covered < thumb.area() / 5)
        return 0.0f;
    cv::Mat lines = lineMap(patch);
    if (soft)
        cv::GaussianBlur(lines, lines, cv::Size(0, 0), softSigma_);
    return maskedCorrelation(reference, lines, valid, covered);
}

} // namespace bv
