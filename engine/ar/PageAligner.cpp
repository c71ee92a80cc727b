#include "engine/ar/PageAligner.h"

#include "engine/ar/Homography.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>

namespace bv {
namespace {

// pixel-center-correct scaling between two samplings of the same page
cv::Matx33d scaling(double sx, double sy) {
    return cv::Matx33d(sx, 0, 0.5 * sx - 0.5, 0, sy, 0.5 * sy - 0.5, 0, 0, 1);
}

// From a sampling of the page (the reference picture or a level of its pyramid) to the page's
// own pixels, axis by axis: the sampling's height is a rounded share of the page's, so its
// vertical step is not quite the horizontal one (a whole page pixel at the bottom edge, which a
// steep view turns into a visible shift of the far corners)
cv::Matx33d toPageOf(const cv::Mat& sampling, cv::Size page) {
    return scaling(double(page.width) / sampling.cols, double(page.height) / sampling.rows);
}

} // namespace

void PageAligner::strokes(const cv::Mat& ink, cv::Mat& out) {
    cv::Mat brightest;
    cv::dilate(ink, brightest, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    cv::subtract(brightest, ink, out);
}

PageAligner::PageAligner(const PageTarget& target, AlignSettings settings)
    : settings_(settings), pageSize_(target.imageSize) {
    CV_Assert(!target.reference.empty() && target.reference.type() == CV_8U);
    pyramid_.push_back(target.reference);
    while (pyramid_.size() < 4 && pyramid_.back().cols >= 80) {
        // halved by averaging, so pixel centers keep the spacing `scaling` assumes
        cv::Mat next;
        const cv::Mat& last = pyramid_.back();
        cv::resize(last, next, cv::Size(last.cols / 2, last.rows / 2), 0, 0, cv::INTER_AREA);
        pyramid_.push_back(next);
    }
    // points to follow: corners of strokes, out to the page's printed border (the points nearest
    // the corners hold them best); which ones are too close to the outline the frame shows and
    // the reference does not have depends on how the page is seen, and is decided per pass
    const cv::Mat& reference = target.reference;
    cv::Mat lines;
    strokes(reference, lines);
    const int margin = std::max(8, reference.cols / 60);
    cv::Mat mask(reference.size(), CV_8U, cv::Scalar(0));
    if (reference.cols > 2 * margin && reference.rows > 2 * margin)
        mask(cv::Rect(margin, margin, reference.cols - 2 * margin, reference.rows - 2 * margin)) =
            255;
    std::vector<cv::Point2f> corners;
    cv::goodFeaturesToTrack(lines, corners, settings_.points * 3, 0.01, reference.cols / 40.0, mask,
                            5);
    const cv::Matx33d s = toPageOf(reference, pageSize_);
    for (const auto& c : corners)
        pagePoints_.push_back(project(s, c));
}

int PageAligner::refine(const cv::Mat& frameInk, cv::Matx33d& homography, int passes) const {
    cv::Matx33d h = homography;
    int agreed = 0;
    for (int i = 0; i < passes; ++i) {
        // the first pass at half resolution: a quarter of the pixels, and it reaches farther
        agreed = pass(frameInk, h, i == 0 ? 2 : 1);
        if (agreed == 0)
            return 0;
    }
    homography = h;
    return agreed;
}

// One pass as one piece: the working area, the reference level, the points and their flows all
// share the pass's working scale; the steps are marked inside.
int PageAligner::pass(const cv::Mat& frameInk, cv::Matx33d& homography, int shrink) const {
    if (pagePoints_.size() < 8)
        return 0;
    const float w = float(pageSize_.width), h = float(pageSize_.height);
    cv::Point2f quad[4] = {project(homography, {0, 0}), project(homography, {w, 0}),
                           project(homography, {w, h}), project(homography, {0, h})};
    cv::Rect2f box = cv::boundingRect(std::vector<cv::Point2f>(quad, quad + 4));
    const int pad = settings_.window * 2;
    cv::Rect area(int(std::floor(box.x)) - pad, int(std::floor(box.y)) - pad,
                  int(std::ceil(box.width)) + 2 * pad, int(std::ceil(box.height)) + 2 * pad);
    area &= cv::Rect(0, 0, frameInk.cols, frameInk.rows);
    // whole working pixels: halving must not stretch the area by a fraction
    area.width -= area.width % shrink;
    area.height -= area.height % shrink;
    if (area.width < 2 * shrink * settings_.window || area.height < 2 * shrink * settings_.window)
        return 0;
    // working pixels: frame pixels of the area, or halves of them
    const double k = 1.0 / shrink;
    const cv::Matx33d toWork = cv::Matx33d(k, 0, 0.5 * k - 0.5, 0, k, 0.5 * k - 0.5, 0, 0, 1) *
                               cv::Matx33d(1, 0, -area.x, 0, 1, -area.y, 0, 0, 1);
    const cv::Size workSize(area.width / shrink, area.height / shrink);

    // the reference level whose pixels come closest to the frame's
    double quadArea = 0;
    for (int i = 0; i < 4; ++i)
        quadArea +=
            double(quad[i].x) * quad[(i + 1) % 4].y - double(quad[(i + 1) % 4].x) * quad[i].y;
    const double framePerReference =
        k * std::sqrt(std::fabs(quadArea) * 0.5 / (double(pyramid_[0].cols) * pyramid_[0].rows));
    int level = 0;
    while (level + 1 < int(pyramid_.size()) && framePerReference * (1 << (level + 1)) <= 1.2)
        ++level;
    const cv::Mat& reference = pyramid_[size_t(level)];

    const cv::Matx33d toArea = toWork * homography;
    const cv::Matx33d referenceToArea = toArea * toPageOf(reference, pageSize_);
    cv::Mat drawn;
    cv::warpPerspective(reference, drawn, referenceToArea, workSize, cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar(255));
    cv::Mat drawnLines, frameLines, frameWork;
    if (shrink == 1)
        frameWork = frameInk(area);
    else
        cv::resize(frameInk(area), frameWork, workSize, 0, 0, cv::INTER_AREA);
    strokes(drawn, drawnLines);
    strokes(frameWork, frameLines);

    std::vector<cv::Point2f> from, page;
    const float edge = float(settings_.window / 2 + 1);
    // a point whose flow window reaches over the page's outline sees the desk beyond it, which
    // the drawn reference does not have: that pulls it off (at a steep view's far edge the
    // outline comes within a few pixels of points well inside the page)
    cv::Point2f outline[4];
    for (int i = 0; i < 4; ++i)
        outline[i] = project(toWork, quad[i]);
    auto clearOfOutline = [&](cv::Point2f p) {
        for (int i = 0; i < 4; ++i) {
            const cv::Point2f side = outline[(i + 1) % 4] - outline[i];
            const float length = float(cv::norm(side));
            if (length > 1e-3f && std::fabs((p - outline[i]).cross(side)) < edge * length)
                return false;
        }
        return true;
    };
    for (const auto& p : pagePoints_) {
        const cv::Point2f at = project(toArea, p);
        if (at.x < edge || at.y < edge || at.x > workSize.width - edge ||
            at.y > workSize.height - edge || !clearOfOutline(at))
            continue;
        from.push_back(at);
        page.push_back(p);
    }
    if (from.size() > size_t(settings_.points)) {
        // an even thinning keeps the spread over the page
        std::vector<cv::Point2f> f, pp;
        const double step = double(from.size()) / settings_.points;
        for (int i = 0; i < settings_.points; ++i) {
            f.push_back(from[size_t(i * step)]);
            pp.push_back(page[size_t(i * step)]);
        }
        from.swap(f);
        page.swap(pp);
    }
    if (from.size() < 8)
        return 0;
    std::vector<cv::Point2f> to = from;
    std::vector<uint8_t> status;
    std::vector<float> error;
    cv::calcOpticalFlowPyrLK(
        drawnLines, frameLines, from, to, status, error,
        cv::Size(settings_.window, settings_.window), settings_.flowLevels,
        cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03),
        cv::OPTFLOW_USE_INITIAL_FLOW);
    std::vector<cv::Point2f> pagePts, framePts;
    const cv::Matx33d fromWork = toWork.inv();
    for (size_t i = 0; i < from.size(); ++i) {
        if (!status[i])
            continue;
        pagePts.push_back(page[i]);
        framePts.push_back(project(fromWork, to[i]));
    }
    if (pagePts.size() < 8)
        return 0;
    std::vector<uint8_t> inliers;
    cv::Mat fitted = cv::findHomography(pagePts, framePts, cv::USAC_DEFAULT, settings_.threshold,
                                        inliers, 500, 0.995);
    if (fitted.empty())
        return 0;
    const int agreed = cv::countNonZero(inliers);
    if (agreed < 8)
        return 0;
    const cv::Matx33d result(fitted);
    // a pass that pulls the outline far is not a refinement: keep what we had
    const cv::Point2f moved[4] = {
        project(result, {0, 0}) - quad[0], project(result, {w, 0}) - quad[1],
        project(result, {w, h}) - quad[2], project(result, {0, h}) - quad[3]};
    for (const auto& m : moved)
        if (m.dot(m) > float(settings_.window * settings_.window * shrink * shrink))
            return 0;
    homography = result;
    return agreed;
}

} // namespace bv
