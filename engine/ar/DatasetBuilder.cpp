/*
 * Turns one page picture into a PageTarget by looking at it from several directions and distances.
 * The ink image is brought to a working width, and for each configured view tiltedView warps it,
 * detectAcrossScales finds keypoints at many scales and spreadSelection thins them out. The
 * survivors go back through the inverse of the view's transform to pixels of the original picture.
 * The target's per-point lists grow in step, so one index means the same keypoint in each of them.
 */
#include "engine/ar/DatasetBuilder.h"

#include "engine/ar/FeatureExtractor.h"
#include "engine/core/Log.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace bv {
namespace {

// Counted over all views together, after selection: 39 points are refused, 40 pass.
constexpr int MinPointsPerTarget = 40;

// Keeps `count` keypoints spread over the page: at each pyramid level its share of the count,
// taken cell by cell from a grid so that no busy corner of the page takes them all.
std::vector<int> spreadSelection(const std::vector<cv::KeyPoint>& keypoints, cv::Size area,
                                 int count, int levels) {
    std::vector<int> chosen;
    double shareSum = 0;
    for (int l = 0; l < levels; ++l)
        shareSum += std::pow(1.0 / PyramidScale, l);
    for (int level = 0; level < levels; ++level) {
        // Shares shrink with the pyramid scale. For 2000 points, 12 levels and a scale of 1.2 they
        // sum to about 5.327, so level 0 gets 375 and level 11 gets 51. A level short of keypoints
        // does not pass its unused share on.
        const int quota = int(std::lround(count * std::pow(1.0 / PyramidScale, level) / shareSum));
        std::vector<int> ofLevel;
        for (int i = 0; i < int(keypoints.size()); ++i)
            if (keypoints[size_t(i)].octave == level)
                ofLevel.push_back(i);
        std::sort(ofLevel.begin(), ofLevel.end(), [&](int a, int b) {
            return keypoints[size_t(a)].response > keypoints[size_t(b)].response;
        });
        const int grid = 8;
        std::vector<std::vector<int>> cells(size_t(grid * grid));
        for (int i : ofLevel) {
            const cv::Point2f& p = keypoints[size_t(i)].pt;
            int cx = std::clamp(int(p.x * grid / std::max(1, area.width)), 0, grid - 1);
            int cy = std::clamp(int(p.y * grid / std::max(1, area.height)), 0, grid - 1);
            cells[size_t(cy * grid + cx)].push_back(i);
        }
        int taken = 0;
        // Goes round the cells: first the strongest keypoint of each, then the second strongest,
        // until the quota is met. This works because the cells were filled in order of falling
        // response.
        for (size_t rank = 0; taken < quota; ++rank) {
            bool any = false;
            for (auto& cell : cells) {
                if (rank < cell.size() && taken < quota) {
                    chosen.push_back(cell[rank]);
                    ++taken;
                    any = true;
                }
            }
            // A round that added nothing means the cells are used up; without this stop a level
            // with fewer keypoints than its quota would loop forever.
            if (!any)
                break;
        }
    }
    return chosen;
}

// Keypoints of one view at every pyramid level. Each pair of levels is drawn from the view itself
// with INTER_AREA and softened like a camera picture: a camera sees a small page smoothly, while a
// pyramid of plain resizes stays sharp and aliased, and its descriptors would not match.
void detectAcrossScales(const cv::Mat& view, const cv::Mat& mask, int levels, int fastThreshold,
                        double softness, std::vector<cv::KeyPoint>& keypoints,
                        cv::Mat& descriptors) {
    FeatureSettings pair;
    pair.levels = 2;
    pair.scaleFactor = PyramidScale;
    pair.maxFeatures = 6000;
    pair.fastThreshold = fastThreshold;
    const FeatureExtractor extractor(pair);
    constexpr int Pad = 44; // the detector's margin at both levels of a pair
    std::vector<cv::Mat> rows;
    keypoints.clear();
    for (int base = 0; base < levels; base += 2) {
        const double scale = std::pow(PyramidScale, base);
        const cv::Size size(int(std::lround(view.cols / scale)),
                            int(std::lround(view.rows / scale)));
        if (std::min(size.width, size.height) < 48)
            break;
        cv::Mat scaled, scaledMask;
        cv::resize(view, scaled, size, 0, 0, cv::INTER_AREA);
        if (softness > 0)
            cv::GaussianBlur(scaled, scaled, cv::Size(0, 0), softness);
        cv::resize(mask, scaledMask, size, 0, 0, cv::INTER_NEAREST);
        // paper all round: the detector skips a margin at the picture's edge, and without it the
        // border of the page, often its busiest part, would never be measured
        cv::copyMakeBorder(scaled, scaled, Pad, Pad, Pad, Pad, cv::BORDER_CONSTANT,
                           cv::Scalar(255));
        cv::copyMakeBorder(scaledMask, scaledMask, Pad, Pad, Pad, Pad, cv::BORDER_CONSTANT,
                           cv::Scalar(0));
        std::vector<cv::KeyPoint> found;
        cv::Mat described;
        extractor.detect(scaled, found, described, scaledMask);
        // Taken from the rounded size, not from `scale`: a view 800 wide at 1.44 is drawn 556
        // wide, and 556 * 1.44 would overshoot the far edge by 0.64 pixels.
        const float sx = float(view.cols) / size.width, sy = float(view.rows) / size.height;
        for (int i = 0; i < int(found.size()); ++i) {
            cv::KeyPoint k = found[size_t(i)];
            // Takes the padding off and scales about pixel centres: with sx = 1.44, the level's
            // first column (x = 44 here) lands at 0.5 * 1.44 - 0.5 = 0.22 in the view.
            k.pt =
                cv::Point2f((k.pt.x - Pad + 0.5f) * sx - 0.5f, (k.pt.y - Pad + 0.5f) * sy - 0.5f);
            k.octave += base;
            k.size *= float(scale);
            // With an odd `levels` the last pair reaches one level too far. The surplus is dropped
            // before either list grows, so keypoints and rows stay paired.
            if (k.octave >= levels)
                continue;
            keypoints.push_back(k);
            // The row shares the pixels of `described` by reference count, which keeps them alive
            // until vconcat copies them.
            rows.push_back(described.row(i));
        }
    }
    if (rows.empty())
        descriptors.create(0, FeatureExtractor::DescriptorBytes, CV_8U);
    else
        cv::vconcat(rows, descriptors);
}

// The page as `view` sees it: rotated so the tilt axis is horizontal, then squeezed vertically,
// an affine stand-in for the perspective of a tilted page with INTER_AREA doing the
// anti-aliasing. `mask` marks the page's pixels; the result maps page pixels to the view's.
cv::Matx23d tiltedView(const cv::Mat& working, const TiltedView& view, cv::Mat& image,
                       cv::Mat& mask) {
    // 60 degrees gives 2, so the height is halved; 70 degrees gives about 2.92; 0 degrees gives 1
    // and skips the squeeze below.
    const double tilt = 1.0 / std::cos(view.tiltDeg * CV_PI / 180.0);
    cv::Mat rotation = cv::getRotationMatrix2D(
        cv::Point2f(working.cols * 0.5f, working.rows * 0.5f), view.directionDeg, 1.0);
    // A rectangle turned either way by the same angle has the same bounding box, so this call and
    // the one above need not agree on the angle's sign. An 800 x 1000 page turned by 90 degrees
    // gives a box of 1000 x 800 at (-100, 100).
    cv::Rect2f box = cv::RotatedRect(cv::Point2f(working.cols * 0.5f, working.rows * 0.5f),
                                     cv::Size2f(working.size()), float(view.directionDeg))
                         .boundingRect2f();
    // Moves the box's corner to the origin so the warp cuts nothing off. `toView` is copied from
    // this matrix, so it has to come after the shift.
    rotation.at<double>(0, 2) -= box.x;
    rotation.at<double>(1, 2) -= box.y;
    cv::Size rotatedSize(int(std::ceil(box.width)), int(std::ceil(box.height)));
    cv::Mat rotated, rotatedMask;
    cv::warpAffine(working, rotated, rotation, rotatedSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(255));
    cv::warpAffine(cv::Mat(working.size(), CV_8U, cv::Scalar(255)), rotatedMask, rotation,
                   rotatedSize, cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(0));
    image = rotated;
    mask = rotatedMask;
    cv::Matx23d toView(rotation.ptr<double>());
    if (tilt > 1.001) {
        cv::Size squeezed(rotatedSize.width,
                          std::max(1, int(std::lround(rotatedSize.height / tilt))));
        cv::resize(rotated, image, squeezed, 0, 0, cv::INTER_AREA);
        cv::resize(rotatedMask, mask, squeezed, 0, 0, cv::INTER_NEAREST);
        // The ratio really drawn, after rounding. The offset column is scaled too, since the
        // squeeze follows the shift.
        const double sy = double(squeezed.height) / rotatedSize.height;
        for (int c = 0; c < 3; ++c)
            toView(1, c) *= sy;
    }
    return toView;
}

} // namespace

// Axis directions repeat after half a turn, so eight steps of 22.5 degrees, from 0 to 157.5, cover
// them. With the default settings a page keeps about 26,800 points at most: 5 x 2000 and 12 x
// 1400.
std::vector<TiltedView> defaultViews() {
    std::vector<TiltedView> views = {{0, 0}, {60, 0}, {60, 45}, {60, 90}, {60, 135}};
    constexpr int SteepPoints = 1400;
    for (int d = 0; d < 8; ++d)
        views.push_back({70, 22.5f * float(d), 1, SteepPoints});
    for (int d = 0; d < 4; ++d)
        views.push_back({60, 22.5f + 45.0f * float(d), 1, SteepPoints});
    return views;
}

// floor removes whole turns, so negative angles work: -90 is 0.75 of a turn and becomes 192. The
// mask serves angles just short of a full turn: 359.9 rounds to 256 and wraps to 0.
uint8_t angleByte(float degrees) {
    const float turns = degrees / 360.0f;
    return uint8_t(int(std::lround((turns - std::floor(turns)) * 256.0f)) & 255);
}

DatasetBuilder::DatasetBuilder(DatasetBuildSettings settings) : settings_(std::move(settings)) {}

// The picture is checked first because the scales below divide by its width. Width and height fall
// back to pixels separately, and a negative one counts as not given.
std::optional<PageTarget> DatasetBuilder::measure(const std::string& name, const cv::Mat& picture,
                                                  float width, float height) const {
    if (picture.empty() || picture.depth() != CV_8U ||
        (picture.channels() != 1 && picture.channels() != 3 && picture.channels() != 4)) {
        Log::info("Page \"" + name + "\" has no usable picture");
        return std::nullopt;
    }
    PageTarget target;
    target.name = name;
    target.imageSize = picture.size();
    target.width = width > 0 ? width : float(picture.cols);
    target.height = height > 0 ? height : float(picture.rows);

    cv::Mat ink;
    FeatureExtractor::inkImage(picture, ink);
    const double toWorking = double(settings_.workingWidth) / picture.cols;
    cv::Mat working;
    cv::resize(
        ink, working,
        cv::Size(settings_.workingWidth, std::max(1, int(std::lround(picture.rows * toWorking)))),
        0, 0, toWorking < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);

    std::vector<cv::Mat> descriptorRows;
    for (const TiltedView& view : settings_.views) {
        // Read before this view's map is added, so it is the slot the map will take. A view
        // without keypoints takes a slot too, which keeps the stored indices right. The index is
        // one byte, and writeDat accepts at most 255 views.
        const uint8_t viewIndex = uint8_t(target.viewMaps.size());
        cv::Mat viewImage, viewMask;
        const cv::Matx23d toView = tiltedView(working, view, viewImage, viewMask);
        std::vector<cv::KeyPoint> keypoints;
        cv::Mat descriptors;
        detectAcrossScales(viewImage, viewMask, settings_.levels, FeatureSettings{}.fastThreshold,
                           settings_.softness, keypoints, descriptors);
        target.viewPasses.push_back(uint8_t(std::clamp(view.pass, 0, 1)));
        // The linear part only, from page pixels to view pixels. For a picture 2400 wide and a
        // tilt of 60 degrees in direction 0 it is about 1/3 across and 1/6 down.
        target.viewMaps.push_back(
            cv::Matx22f(float(toView(0, 0) * toWorking), float(toView(0, 1) * toWorking),
                        float(toView(1, 0) * toWorking), float(toView(1, 1) * toWorking)));
        cv::Matx23d fromView;
        cv::invertAffineTransform(toView, fromView);
        const float toPage = float(1.0 / toWorking);
        const int points = view.points > 0 ? view.points : settings_.pointsPerView;
        for (int i : spreadSelection(keypoints, viewImage.size(), points, settings_.levels)) {
            const cv::Point2f p = keypoints[size_t(i)].pt;
            cv::Point2f onWorking(
                float(fromView(0, 0) * p.x + fromView(0, 1) * p.y + fromView(0, 2)),
                float(fromView(1, 0) * p.x + fromView(1, 1) * p.y + fromView(1, 2)));
            // Again about pixel centres: for a picture 2400 wide, working pixel 0 covers page
            // pixels 0 to 2 and maps to 1, their middle.
            target.points.push_back((onWorking + cv::Point2f(0.5f, 0.5f)) * toPage -
                                    cv::Point2f(0.5f, 0.5f));
            target.octaves.push_back(uint8_t(keypoints[size_t(i)].octave));
            target.angles.push_back(angleByte(keypoints[size_t(i)].angle));
            target.views.push_back(viewIndex);
            descriptorRows.push_back(descriptors.row(i));
        }
    }
    // Returning here also means vconcat below has rows to join.
    if (int(target.points.size()) < MinPointsPerTarget) {
        Log::info("Page \"" + name + "\" has too little texture to be recognised (" +
                  std::to_string(target.points.size()) + " features)");
        return std::nullopt;
    }
    cv::vconcat(descriptorRows, target.descriptors);

    const double toReference = double(settings_.referenceWidth) / picture.cols;
    cv::resize(ink, target.reference,
               cv::Size(settings_.referenceWidth,
                        std::max(1, int(std::lround(picture.rows * toReference)))),
               0, 0, cv::INTER_AREA);
    return target;
}

} // namespace bv
