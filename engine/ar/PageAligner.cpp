#include "engine/ar/PageAligner.h"

#include "engine/ar/Homography.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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

using Outline = std::array<cv::Point2f, 4>; // the page's corners in the frame, in outline order

Outline outlineOf(const cv::Matx33d& homography, cv::Size page) {
    const float w = float(page.width), h = float(page.height);
    return {project(homography, {0, 0}), project(homography, {w, 0}), project(homography, {w, h}),
            project(homography, {0, h})};
}

// the outline's corners moved by `m`
Outline through(const cv::Matx33d& m, const Outline& quad) {
    return {project(m, quad[0]), project(m, quad[1]), project(m, quad[2]), project(m, quad[3])};
}

// The page's inside in a `size` picture the outline `seen` is given in (drawn to a sixteenth of a
// pixel), shrunk by `margin` pixels on every side.
cv::Mat insideOf(const Outline& seen, cv::Size size, int margin) {
    cv::Mat inside(size, CV_8U, cv::Scalar(0));
    std::vector<cv::Point> outline;
    for (const cv::Point2f& c : seen)
        outline.emplace_back(int(std::lround(c.x * 16)), int(std::lround(c.y * 16)));
    cv::fillConvexPoly(inside, outline, cv::Scalar(255), cv::LINE_8, 4);
    if (margin > 0)
        cv::erode(
            inside, inside,
            cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * margin + 1, 2 * margin + 1)));
    return inside;
}

// the outline's bounding box grown by `pad`, inside the frame
cv::Rect paddedBox(const Outline& quad, int pad, cv::Size frame) {
    const cv::Rect2f box = cv::boundingRect(std::vector<cv::Point2f>(quad.begin(), quad.end()));
    cv::Rect area(int(std::floor(box.x)) - pad, int(std::floor(box.y)) - pad,
                  int(std::ceil(box.width)) + 2 * pad, int(std::ceil(box.height)) + 2 * pad);
    return area & cv::Rect(0, 0, frame.width, frame.height);
}

// whether `result` moves any corner of `quad` farther than `limit` frame pixels
bool movesFartherThan(const cv::Matx33d& result, cv::Size page, const Outline& quad, float limit) {
    const Outline now = outlineOf(result, page);
    for (size_t i = 0; i < 4; ++i) {
        const cv::Point2f m = now[i] - quad[i];
        if (m.dot(m) > limit * limit)
            return true;
    }
    return false;
}

// the reference level whose pixels come closest to the frame's, working at `k` frame pixels
const cv::Mat& nearestLevel(const std::vector<cv::Mat>& pyramid, const Outline& quad, double k) {
    double quadArea = 0;
    for (int i = 0; i < 4; ++i)
        quadArea +=
            double(quad[i].x) * quad[(i + 1) % 4].y - double(quad[(i + 1) % 4].x) * quad[i].y;
    const double framePerReference =
        k * std::sqrt(std::fabs(quadArea) * 0.5 / (double(pyramid[0].cols) * pyramid[0].rows));
    int level = 0;
    while (level + 1 < int(pyramid.size()) && framePerReference * (1 << (level + 1)) <= 1.2)
        ++level;
    return pyramid[size_t(level)];
}

// The reference drawn into a `size` picture with `toPicture` (page pixels -> picture pixels), at
// the level nearest the picture's scale; where a picture pixel spans more than one pixel of that
// level, read at twice the resolution (from the level nearest that) and averaged, as a camera
// averages: a steep view's far half squeezes several reference pixels into one, and a drawing
// that reads one point of the reference there shows its thin strokes where the camera does not.
// (Four reads a pixel take that bias out; more cost time and bring no more.)
void drawFootprints(const std::vector<cv::Mat>& pyramid, const Outline& quad, cv::Size page,
                    const cv::Matx33d& toPicture, cv::Size size, cv::Mat& out) {
    const cv::Mat& level = nearestLevel(pyramid, quad, 1.0);
    const cv::Matx33d back = (toPicture * toPageOf(level, page)).inv();
    // the most level pixels one picture pixel spans, over the picture's corners
    double most = 0;
    for (const cv::Point2f c :
         {cv::Point2f(0, 0), cv::Point2f(float(size.width), 0), cv::Point2f(0, float(size.height)),
          cv::Point2f(float(size.width), float(size.height))}) {
        const cv::Point2f o = project(back, c);
        most = std::max({most, double(cv::norm(project(back, c + cv::Point2f(1, 0)) - o)),
                         double(cv::norm(project(back, c + cv::Point2f(0, 1)) - o))});
    }
    if (most <= 1) {
        cv::warpPerspective(level, out, toPicture * toPageOf(level, page), size, cv::INTER_LINEAR,
                            cv::BORDER_CONSTANT, cv::Scalar(255));
        return;
    }
    // picture pixel x spans fine pixels 2x and 2x + 1
    const cv::Mat& finer = nearestLevel(pyramid, quad, 2.0);
    const cv::Matx33d toFine(2, 0, 0.5, 0, 2, 0.5, 0, 0, 1);
    cv::Mat fine;
    cv::warpPerspective(finer, fine, toFine * toPicture * toPageOf(finer, page),
                        cv::Size(size.width * 2, size.height * 2), cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar(255));
    cv::resize(fine, out, size, 0, 0, cv::INTER_AREA);
}

// The drawing with the child's fills in it, as the frame shows them: each region of paper the
// lines enclose (`regions`, labelled 1..count-1, 0 on lines) takes the frame's own level there,
// the median over the pixels the drawing shows as paper, and the lines keep their darkness. A
// line a dark fill touches then has the same strokes in both pictures; against bare line art,
// its strokes spread onto the fill's side in the frame alone and pull the page half a line off.
cv::Mat withFills(const cv::Mat& drawn, const cv::Mat& regions, int count,
                  const cv::Matx33d& regionsToArea, const cv::Mat& frameArea,
                  const cv::Mat& inside) {
    cv::Mat labels;
    cv::warpPerspective(regions, labels, regionsToArea, drawn.size(), cv::INTER_NEAREST,
                        cv::BORDER_CONSTANT, cv::Scalar(0));
    // the frame's levels where the drawing is paper, grouped by region (a counting sort)
    cv::Mat paper = drawn >= 200;
    paper &= inside;
    std::vector<int> start(size_t(count) + 1, 0);
    for (int y = 0; y < drawn.rows; ++y) {
        const uint16_t* l = labels.ptr<uint16_t>(y);
        const uint8_t* p = paper.ptr<uint8_t>(y);
        for (int x = 0; x < drawn.cols; ++x)
            start[size_t(l[x]) + 1] += p[x] & 1;
    }
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    if (start.back() == 0)
        return drawn;
    std::vector<uint8_t> levels(size_t(start.back()));
    std::vector<int> next(start.begin(), start.end() - 1);
    for (int y = 0; y < drawn.rows; ++y) {
        const uint16_t* l = labels.ptr<uint16_t>(y);
        const uint8_t* p = paper.ptr<uint8_t>(y);
        const uint8_t* f = frameArea.ptr<uint8_t>(y);
        for (int x = 0; x < drawn.cols; ++x)
            if (p[x])
                levels[size_t(next[size_t(l[x])]++)] = f[x];
    }
    // the paper's own level: the brightest tenth's (most of a page stays unpainted at its edges)
    std::vector<uint8_t> all = levels;
    std::nth_element(all.begin(), all.begin() + all.size() * 9 / 10, all.end());
    const float paperLevel = std::max(1.0f, float(all[all.size() * 9 / 10]));
    // each region's gain on the drawing, in 1/256ths; a region seen too little stays paper
    std::vector<uint16_t> gain(size_t(count), 256);
    for (int r = 1; r < count; ++r) {
        const auto a = levels.begin() + start[size_t(r)], b = levels.begin() + start[size_t(r) + 1];
        if (b - a >= 3) {
            std::nth_element(a, a + (b - a) / 2, b);
            gain[size_t(r)] =
                uint16_t(std::min(256.0f, float(*(a + (b - a) / 2)) * 256.0f / paperLevel + 0.5f));
        }
    }
    cv::Mat out(drawn.size(), CV_8U);
    for (int y = 0; y < drawn.rows; ++y) {
        const uint8_t* d = drawn.ptr<uint8_t>(y);
        const uint16_t* l = labels.ptr<uint16_t>(y);
        uint8_t* o = out.ptr<uint8_t>(y);
        for (int x = 0; x < drawn.cols; ++x)
            o[x] = uint8_t((d[x] * gain[l[x]] + 128) >> 8);
    }
    return out;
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
    // the regions a child fills: the paper the lines enclose (4-connected, so a fill does not
    // leak through a line's diagonal step)
    cv::Mat labels;
    regionCount_ = cv::connectedComponents(reference >= 128, labels, 4, CV_32S);
    // a line's pixel belongs with the region nearest it: its mixture with the paper on that side
    // is what the camera sees, and the fill it takes there
    cv::Mat distance, nearest;
    cv::distanceTransform(reference < 128, distance, nearest, cv::DIST_L2, cv::DIST_MASK_5,
                          cv::DIST_LABEL_PIXEL);
    std::vector<int32_t> regionOfPixel;
    regionOfPixel.push_back(0);
    for (int y = 0; y < labels.rows; ++y)
        for (int x = 0; x < labels.cols; ++x)
            if (labels.at<int32_t>(y, x) > 0)
                regionOfPixel.push_back(labels.at<int32_t>(y, x));
    if (regionCount_ <= 65536) {
        regions_.create(labels.size(), CV_16U);
        for (int y = 0; y < labels.rows; ++y)
            for (int x = 0; x < labels.cols; ++x) {
                const int32_t n = nearest.at<int32_t>(y, x);
                regions_.at<uint16_t>(y, x) = uint16_t(
                    n >= 0 && size_t(n) < regionOfPixel.size() ? regionOfPixel[size_t(n)] : 0);
            }
    } else {
        regionCount_ = 0; // a page of more regions than labels: drawn without its fills
    }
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
    const Outline quad = outlineOf(homography, pageSize_);
    cv::Rect area = paddedBox(quad, settings_.window * 2, frameInk.size());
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

    const cv::Mat& reference = nearestLevel(pyramid_, quad, k);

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
    if (regionCount_ > 0 && shrink == 1) {
        // the child's fills drawn in, so a line a fill touches has the frame's strokes; only
        // once the half-resolution pass has placed the regions (from a start pixels off, a thin
        // region reads its neighbour's level and the fills pull the page instead)
        drawn = withFills(drawn, regions_, regionCount_, toArea * toPageOf(regions_, pageSize_),
                          frameWork, insideOf(through(toWork, quad), workSize, 3));
    }
    strokes(drawn, drawnLines);
    strokes(frameWork, frameLines);

    std::vector<cv::Point2f> from, page;
    const float edge = float(settings_.window / 2 + 1);
    // a point whose flow window reaches over the page's outline sees the desk beyond it, which
    // the drawn reference does not have: that pulls it off (at a steep view's far edge the
    // outline comes within a few pixels of points well inside the page)
    const Outline outline = through(toWork, quad);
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
    if (movesFartherThan(result, pageSize_, quad, float(settings_.window * shrink)))
        return 0;
    homography = result;
    return agreed;
}

namespace {

float sampleAt(const cv::Mat& m, float x, float y) {
    const int x0 = int(x), y0 = int(y);
    const float fx = x - float(x0), fy = y - float(y0);
    const float* a = m.ptr<float>(y0) + x0;
    const float* b = m.ptr<float>(y0 + 1) + x0;
    return (a[0] * (1 - fx) + a[1] * fx) * (1 - fy) + (b[0] * (1 - fx) + b[1] * fx) * fy;
}

// The drawn strokes' pixels a polish matches, in coordinates centred on the frame area the page
// covers and scaled to about one (which keeps the homography's entries alike in size), and the
// frame's softened strokes there with their gradients.
struct StrokeSamples {
    std::vector<cv::Point2f> at;
    std::vector<float> value;
    std::vector<uint8_t> inner; // well inside the page's outline (see InnerBand)
    cv::Mat input, gx, gy;
    float cx = 0, cy = 0, s = 1, limitX = 0, limitY = 0;

    // where sample k falls in the area under `warp`; false outside it
    bool place(const cv::Matx33d& warp, size_t k, cv::Point2f& q, float& px, float& py) const {
        q = project(warp, at[k]);
        px = q.x * s + cx, py = q.y * s + cy;
        return px >= 0 && py >= 0 && px < limitX && py < limitY;
    }
};

// How far inside the outline a sample must lie for its softened strokes to see nothing of what
// lies beyond (frame pixels): the desk, or a stranger page, there is not in the drawing.
constexpr float InnerBand = 16.0f;

float outlineDistance(cv::Point2f p, const Outline& outline) {
    float nearest = std::numeric_limits<float>::max();
    for (size_t i = 0; i < 4; ++i) {
        const cv::Point2f side = outline[(i + 1) % 4] - outline[i];
        const float length = float(cv::norm(side));
        if (length > 1e-3f)
            nearest = std::min(nearest, float(std::fabs((p - outline[i]).cross(side))) / length);
    }
    return nearest;
}

// the pixels on and beside the drawn strokes carry the alignment; paper carries nothing
void gatherSamples(const cv::Mat& templ, const cv::Mat& inside, const Outline& outline,
                   StrokeSamples& out) {
    cv::Mat near;
    cv::threshold(templ, near, 12.0, 255, cv::THRESH_BINARY);
    near.convertTo(near, CV_8U);
    cv::dilate(near, near, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    cv::bitwise_and(near, inside, near);
    for (int y = 0; y < near.rows; ++y) {
        const uint8_t* m = near.ptr<uint8_t>(y);
        const float* t = templ.ptr<float>(y);
        for (int x = 0; x < near.cols; ++x)
            if (m[x]) {
                out.at.emplace_back((float(x) - out.cx) / out.s, (float(y) - out.cy) / out.s);
                out.value.push_back(t[x]);
                out.inner.push_back(outlineDistance(cv::Point2f(float(x), float(y)), outline) >=
                                    InnerBand);
            }
    }
    // a page filling a large photo: an even thinning keeps the spread and bounds the time
    constexpr size_t most = 40000;
    if (out.at.size() > most) {
        const double step = double(out.at.size()) / double(most);
        std::vector<cv::Point2f> a;
        std::vector<float> v;
        std::vector<uint8_t> in;
        for (size_t i = 0; i < most; ++i) {
            const size_t k = size_t(double(i) * step);
            a.push_back(out.at[k]);
            v.push_back(out.value[k]);
            in.push_back(out.inner[k]);
        }
        out.at.swap(a);
        out.value.swap(v);
        out.inner.swap(in);
    }
}

// the drawn strokes' correlation with the frame's under `warp`, over every sample and over the
// inner ones alone (one pass for both)
struct Correlation {
    double all = 0, inner = 0;
};

Correlation correlate(const StrokeSamples& samples, const cv::Matx33d& warp) {
    struct Sums {
        double st = 0, si = 0, stt = 0, sii = 0, sti = 0;
        int n = 0;
        void add(double t, double i) {
            st += t, si += i, stt += t * t, sii += i * i, sti += t * i;
            ++n;
        }
        double value() const {
            if (n < 100)
                return 0.0;
            const double vt = stt - st * st / n, vi = sii - si * si / n;
            return vt > 0 && vi > 0 ? (sti - st * si / n) / std::sqrt(vt * vi) : 0.0;
        }
    } all, inner;
    for (size_t k = 0; k < samples.at.size(); ++k) {
        cv::Point2f q;
        float px, py;
        if (!samples.place(warp, k, q, px, py))
            continue;
        const double i = sampleAt(samples.input, px, py), t = samples.value[k];
        all.add(t, i);
        if (samples.inner[k])
            inner.add(t, i);
    }
    return {all.value(), inner.value()};
}

// One Gauss-Newton step of the frame's strokes at the warped pixels against the drawn ones, with
// a gain and an offset between them and Huber weights; false when too few pixels stay in the area
// or the normal equations are singular.
bool gaussNewtonStep(const StrokeSamples& samples, const cv::Matx33d& warp,
                     cv::Matx<double, 10, 1>& step) {
    const size_t count = samples.at.size();
    // gain and offset first, so the residuals are measured against the fitted strokes
    double st = 0, si = 0, stt = 0, sti = 0;
    int n = 0;
    std::vector<float> iv(count), ixv(count), iyv(count);
    std::vector<cv::Point2f> wq(count);
    std::vector<uint8_t> ok(count, 0);
    for (size_t k = 0; k < count; ++k) {
        float px, py;
        if (!samples.place(warp, k, wq[k], px, py))
            continue;
        ok[k] = 1;
        iv[k] = sampleAt(samples.input, px, py);
        ixv[k] = sampleAt(samples.gx, px, py) * samples.s;
        iyv[k] = sampleAt(samples.gy, px, py) * samples.s;
        const double t = samples.value[k];
        st += t, si += iv[k], stt += t * t, sti += t * iv[k];
        ++n;
    }
    if (n < 100)
        return false;
    const double vt = stt - st * st / n;
    const double gain = vt > 0 ? (sti - st * si / n) / vt : 1.0;
    const double offset = (si - gain * st) / n;
    std::vector<double> res(count);
    std::vector<double> absRes;
    for (size_t k = 0; k < count; ++k)
        if (ok[k]) {
            res[k] = iv[k] - gain * samples.value[k] - offset;
            absRes.push_back(std::fabs(res[k]));
        }
    std::nth_element(absRes.begin(), absRes.begin() + absRes.size() / 2, absRes.end());
    const double huber = std::max(1.0, 1.5 * 1.4826 * absRes[absRes.size() / 2]);
    cv::Matx<double, 10, 10> normal = cv::Matx<double, 10, 10>::zeros();
    cv::Matx<double, 10, 1> rhs = cv::Matx<double, 10, 1>::zeros();
    for (size_t k = 0; k < count; ++k) {
        if (!ok[k])
            continue;
        // derivative of the warped point against the warp's eight entries, then gain and offset
        const double x = samples.at[k].x, y = samples.at[k].y;
        const cv::Vec3d hq = warp * cv::Vec3d(x, y, 1);
        const double iw = 1.0 / hq[2], u = wq[k].x, v = wq[k].y;
        const double ix = ixv[k], iy = iyv[k];
        const double j[10] = {ix * x * iw,
                              ix * y * iw,
                              ix * iw,
                              iy * x * iw,
                              iy * y * iw,
                              iy * iw,
                              -(ix * u + iy * v) * x * iw,
                              -(ix * u + iy * v) * y * iw,
                              -double(samples.value[k]),
                              -1.0};
        const double r = res[k];
        const double wgt = std::fabs(r) <= huber ? 1.0 : huber / std::fabs(r);
        for (int a = 0; a < 10; ++a) {
            rhs(a) -= wgt * j[a] * r;
            for (int b = a; b < 10; ++b)
                normal(a, b) += wgt * j[a] * j[b];
        }
    }
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < a; ++b)
            normal(a, b) = normal(b, a);
    return cv::solve(normal, rhs, step, cv::DECOMP_CHOLESKY);
}

// the drawing, at the reference level nearest the frame's scale, and the frame's strokes inside
// `area` (frame pixels); false when the page shows too few stroke pixels to align by
bool polishSamples(const std::vector<cv::Mat>& pyramid, cv::Size pageSize, const cv::Mat& frameInk,
                   const cv::Matx33d& homography, const Outline& quad, const cv::Rect& area,
                   StrokeSamples& samples) {
    const cv::Matx33d toWork(1, 0, -area.x, 0, 1, -area.y, 0, 0, 1);
    cv::Mat drawn;
    drawFootprints(pyramid, quad, pageSize, toWork * homography, area.size(), drawn);
    cv::Mat drawnLines, frameLines, templ;
    PageAligner::strokes(drawn, drawnLines);
    PageAligner::strokes(frameInk(area), frameLines);
    drawnLines.convertTo(templ, CV_32F);
    frameLines.convertTo(samples.input, CV_32F);
    // softened a little, so a stroke a fraction of a pixel off still overlaps its drawing
    cv::GaussianBlur(templ, templ, cv::Size(5, 5), 0.8);
    cv::GaussianBlur(samples.input, samples.input, cv::Size(5, 5), 0.8);
    cv::Sobel(samples.input, samples.gx, CV_32F, 1, 0, 3, 1.0 / 8);
    cv::Sobel(samples.input, samples.gy, CV_32F, 0, 1, 3, 1.0 / 8);
    // the page's inside only: the desk beyond the outline is not in the drawing
    const Outline seen = through(toWork, quad);
    const cv::Mat inside = insideOf(seen, area.size(), 3);
    samples.cx = area.width * 0.5f, samples.cy = area.height * 0.5f;
    samples.s = 0.5f * float(std::max(area.width, area.height));
    samples.limitX = float(area.width - 2), samples.limitY = float(area.height - 2);
    gatherSamples(templ, inside, seen, samples);
    return samples.at.size() >= 200;
}

// the warp a Gauss-Newton step takes `warp` to (the step composes with it on the left)
cv::Matx33d stepped(const cv::Matx33d& warp, const cv::Matx<double, 10, 1>& step) {
    const cv::Matx33d update = warp + cv::Matx33d(step(0), step(1), step(2), step(3), step(4),
                                                  step(5), step(6), step(7), 0);
    return update * (1.0 / update(2, 2));
}

// Gauss-Newton from the identity; false when a step fails
bool converge(const StrokeSamples& samples, const Outline& quad, const cv::Matx33d& toWork,
              cv::Matx33d& warp) {
    const float cx = samples.cx, cy = samples.cy, s = samples.s;
    warp = cv::Matx33d::eye();
    for (int iteration = 0; iteration < 10; ++iteration) {
        cv::Matx<double, 10, 1> step;
        if (!gaussNewtonStep(samples, warp, step))
            return false;
        const cv::Matx33d next = stepped(warp, step);
        double moved = 0;
        for (const auto& q : quad) {
            const cv::Point2f a0 = project(toWork, q);
            const cv::Point2f n0((a0.x - cx) / s, (a0.y - cy) / s);
            moved = std::max(moved, double(cv::norm(project(next, n0) - project(warp, n0))) * s);
        }
        warp = next;
        if (moved < 0.003)
            break;
    }
    return true;
}

// the homography `warp` (in the samples' coordinates) makes of `homography`
cv::Matx33d warped(const StrokeSamples& samples, const cv::Matx33d& warp, const cv::Matx33d& toWork,
                   const cv::Matx33d& homography) {
    const float cx = samples.cx, cy = samples.cy, s = samples.s;
    const cv::Matx33d norm(1 / s, 0, -cx / s, 0, 1 / s, -cy / s, 0, 0, 1);
    return toWork.inv() * (norm.inv() * warp * norm) * (toWork * homography);
}

// every other inner sample: an even thinning, as the rough placement the inside's check needs
StrokeSamples everyOtherInner(const StrokeSamples& all) {
    StrokeSamples in;
    in.input = all.input, in.gx = all.gx, in.gy = all.gy;
    in.cx = all.cx, in.cy = all.cy, in.s = all.s, in.limitX = all.limitX, in.limitY = all.limitY;
    size_t inner = 0;
    for (size_t k = 0; k < all.at.size(); ++k)
        if (all.inner[k] && inner++ % 2 == 0) {
            in.at.push_back(all.at[k]);
            in.value.push_back(all.value[k]);
            in.inner.push_back(1);
        }
    return in;
}

} // namespace

// what a page aligned with its drawing reaches (0.85 to 0.98 on colored pages); a polish that
// ends below it has not found the page
constexpr double MinPolishedCorrelation = 0.6;
// How far the correlation over the whole page, and over its inside, may fall in a polish that is
// kept. The steps minimise robust residuals, not the correlation, and a steep view's far corners
// move a camera pixel for a hair of it (few of the page's pixels lie there); a move the page's
// lines and what lies beyond them agree on, and its inside does not, costs the inside more.
constexpr double PolishSlack = 0.002, InsideSlack = 0.003;

double PageAligner::polish(const cv::Mat& frameInk, cv::Matx33d& homography, float maxMove) const {
    const Outline quad = outlineOf(homography, pageSize_);
    const cv::Rect area = paddedBox(quad, 8, frameInk.size());
    if (area.width < 32 || area.height < 32)
        return 0;
    StrokeSamples samples;
    if (!polishSamples(pyramid_, pageSize_, frameInk, homography, quad, area, samples))
        return 0;
    const cv::Matx33d toWork(1, 0, -area.x, 0, 1, -area.y, 0, 0, 1);
    // the warp is a homography near the identity, in the samples' coordinates
    cv::Matx33d warp;
    if (!converge(samples, quad, toWork, warp))
        return 0;
    const Correlation before = correlate(samples, cv::Matx33d::eye());
    const Correlation after = correlate(samples, warp);
    // a start too far off climbs to some nearby fit of the strokes, far below a page's own
    if (after.all < before.all - PolishSlack || after.all < MinPolishedCorrelation)
        return 0;
    // and a gain the strokes along the outline alone bring is their match with what lies
    // beyond it (a stranger page's lines next to the page's border): the page's inside must
    // agree with the move
    if (after.inner < before.inner - InsideSlack)
        return 0;
    const cv::Matx33d result = warped(samples, warp, toWork, homography);
    if (movesFartherThan(result, pageSize_, quad, maxMove))
        return 0;
    // The inside's check above holds only where the inside places the page by itself; at a steep
    // view it may not (few of its pixels reach the far corners), and then a move the border
    // strokes alone make, with the correlation unchanged, passes it. The inside's own step from
    // the polished warp tells: where it would take a corner farther from the polish's than the
    // polish moved it, by more than half the largest move a polish may make, the inside neither
    // vouches for the move nor holds the page, and the refined placement is kept.
    const StrokeSamples inside = everyOtherInner(samples);
    cv::Matx<double, 10, 1> insideStep;
    if (inside.at.size() >= 200 && gaussNewtonStep(inside, warp, insideStep)) {
        const Outline polished = outlineOf(result, pageSize_);
        const Outline placed =
            outlineOf(warped(samples, stepped(warp, insideStep), toWork, homography), pageSize_);
        for (size_t i = 0; i < 4; ++i)
            if (cv::norm(placed[i] - polished[i]) > cv::norm(polished[i] - quad[i]) + 0.5 * maxMove)
                return 0;
    }
    homography = result;
    return after.all;
}

} // namespace bv
