// How well the pages can be told apart by a camera, whatever the child colors:
//   bench_page_features [--width W] [--seeds N] [--lines 0|1]
// For each page: ORB keypoints of the clean page, how many survive a random coloring with
// camera noise (same position within 3 px, descriptor within 64 bits), and RANSAC inliers
// of the clean page matched against a colored, noisy, perspective-warped photo of every page.
#include "content/art/dinos/DinoShapes.h"
#include "content/pages/PageRenderer.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

using bv::pages::PageRenderer;

// Fills every white region of the line art with a random crayon color, keeping the lines.
cv::Mat colorIn(const cv::Mat& page, std::mt19937& rng) {
    cv::Mat gray, white, labels;
    cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
    // Gray above 200 counts as paper; 200 and below becomes label 0, the ink that separates
    // regions.
    cv::threshold(gray, white, 200, 255, cv::THRESH_BINARY);
    // With 4-connectivity, areas touching only at a corner stay separate, so a thin diagonal line
    // still keeps two colors apart. The count includes label 0, which lets labels index the
    // palette directly.
    int count = cv::connectedComponents(white, labels, 4, CV_32S);
    std::vector<cv::Vec3b> palette(static_cast<size_t>(count));
    std::uniform_int_distribution<int> channel(60, 255), skip(0, 6);
    // About one region in seven stays white, as if left uncolored. The channel minimum of 60 keeps
    // crayon colors from getting as dark as the outlines.
    for (auto& c : palette)
        c = skip(rng) == 0
                ? cv::Vec3b(255, 255, 255)
                : cv::Vec3b(uchar(channel(rng)), uchar(channel(rng)), uchar(channel(rng)));
    palette[0] = cv::Vec3b(255, 255, 255);
    cv::Mat out(page.size(), CV_8UC3);
    for (int y = 0; y < page.rows; ++y) {
        for (int x = 0; x < page.cols; ++x) {
            int l = labels.at<int>(y, x);
            // Multiplying by the page's own gray keeps lines dark and their soft edges smooth: a
            // channel of 200 under gray 102 comes out near 80, while pure white paper takes the
            // full color.
            float ink = float(gray.at<uchar>(y, x)) / 255.0f;
            cv::Vec3b c = l > 0 ? palette[size_t(l)] : cv::Vec3b(255, 255, 255);
            out.at<cv::Vec3b>(y, x) =
                cv::Vec3b(uchar(c[0] * ink), uchar(c[1] * ink), uchar(c[2] * ink));
        }
    }
    return out;
}

// Softens the picture, adds noise and then shifts contrast and brightness. The size and geometry
// stay the same, which stableCount relies on when it compares positions. Only the brightness
// offset draws from rng; cv::randn uses OpenCV's own generator.
cv::Mat cameraNoise(const cv::Mat& img, std::mt19937& rng) {
    cv::Mat blurred, noise(img.size(), CV_16SC3), out;
    cv::GaussianBlur(img, blurred, cv::Size(3, 3), 0.8);
    cv::randn(noise, 0, 6);
    // Signed 16-bit values hold negative noise and sums above 255; clipping to 8 bits happens
    // once, in the final conversion, after the scaling by 0.92.
    blurred.convertTo(out, CV_16SC3);
    out += noise;
    out.convertTo(out, CV_8UC3, 0.92, double(std::uniform_int_distribution<int>(-10, 10)(rng)));
    return out;
}

// The page seen at an angle, a little smaller, on a table.
cv::Mat photograph(const cv::Mat& img, std::mt19937& rng) {
    std::uniform_real_distribution<float> jitter(-0.06f, 0.06f);
    float w = float(img.cols), h = float(img.rows);
    std::vector<cv::Point2f> from{{0, 0}, {w, 0}, {w, h}, {0, h}}, to;
    // Each corner moves in by a tenth of the page, give or take 0.06, so a left corner lands
    // between 0.04 and 0.16 of the width and a right one between 0.84 and 0.96. The whole page
    // therefore stays in the picture. Both lists must keep the same corner order.
    for (const auto& p : from)
        to.push_back(
            {w * (0.1f + 0.8f * p.x / w + jitter(rng)), h * (0.1f + 0.8f * p.y / h + jitter(rng))});
    cv::Mat out;
    cv::warpPerspective(img, out, cv::getPerspectiveTransform(from, to), img.size(),
                        cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(90, 110, 120));
    return out;
}

// Row i of the descriptors belongs to points[i]; the matching code depends on that pairing.
struct Features {
    std::vector<cv::KeyPoint> points;
    cv::Mat descriptors;
};

// With `lines`, the picture is reduced to its ink first (a local threshold), which takes the
// crayon colors out of the descriptors: the line art is what the pages were drawn to keep.
bool lineMode = false;

Features detect(const cv::Ptr<cv::ORB>& orb, const cv::Mat& bgr) {
    cv::Mat gray;
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
    // A pixel turns black only when it is more than 25 levels below the mean of its 31 x 31
    // neighborhood. Inside an even crayon area of gray 120 the limit is 95, so the area turns
    // white, while a line of gray 20 stays black.
    if (lineMode)
        cv::adaptiveThreshold(gray, gray, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 31,
                              25);
    Features f;
    orb->detectAndCompute(gray, cv::noArray(), f.points, f.descriptors);
    return f;
}

// Compares every clean keypoint with the colored ones until one fits, up to 1500 x 1500 pairs.
// Both pictures must share the same pixel grid, so this works on the colored page before
// photograph warps it.
int stableCount(const Features& clean, const Features& colored) {
    int stable = 0;
    for (int i = 0; i < int(clean.points.size()); ++i) {
        for (int j = 0; j < int(colored.points.size()); ++j) {
            cv::Point2f d = clean.points[size_t(i)].pt - colored.points[size_t(j)].pt;
            // Squared distance against 3 px squared: an offset of (2, 2) gives 8 and passes, (3,
            // 1) gives 10 and does not.
            if (d.dot(d) > 9)
                continue;
            if (cv::norm(clean.descriptors.row(i), colored.descriptors.row(j), cv::NORM_HAMMING) <=
                64) {
                ++stable;
                // Stopping at the first fit counts a clean keypoint at most once, so the result
                // cannot exceed the number of clean keypoints.
                break;
            }
        }
    }
    return stable;
}

int inliers(const Features& target, const Features& photo) {
    if (target.descriptors.empty() || photo.descriptors.empty())
        return 0;
    cv::BFMatcher matcher(cv::NORM_HAMMING);
    std::vector<std::vector<cv::DMatch>> knn;
    // The photo is the query and the clean page the train set, so trainIdx indexes target.points
    // and queryIdx photo.points below; swapping the arguments means swapping those too.
    matcher.knnMatch(photo.descriptors, target.descriptors, knn, 2);
    std::vector<cv::Point2f> a, b;
    for (const auto& m : knn) {
        // Keeps a match only if it clearly beats the runner-up: distances 40 and 60 pass, since 40
        // is below 48, but 40 and 45 do not, since the limit is 36. The size test covers a target
        // with a single descriptor, which has no runner-up.
        if (m.size() == 2 && m[0].distance < 0.8f * m[1].distance) {
            a.push_back(target.points[size_t(m[0].trainIdx)].pt);
            b.push_back(photo.points[size_t(m[0].queryIdx)].pt);
        }
    }
    // A homography can be fitted to any four pairs in general position, so a handful of matches
    // would say little; fewer than 8 count as no match.
    if (a.size() < 8)
        return 0;
    cv::Mat mask;
    // Maps the clean page onto the photo, so the 4-pixel tolerance is measured in the photo.
    cv::Mat h = cv::findHomography(a, b, cv::RANSAC, 4.0, mask, 2000, 0.995);
    return h.empty() ? 0 : cv::countNonZero(mask);
}

} // namespace

int main(int argc, char** argv) {
    int width = 1000, seeds = 2;
    // Arguments are read in pairs, so a last option without a value is ignored. Text that is not a
    // number reads as 0, which the lower limits turn into width 200 or one seed; seeds must stay
    // above 0 because it is a divisor later.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--width"))
            width = std::max(200, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--seeds"))
            seeds = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--lines"))
            lineMode = std::atoi(argv[i + 1]) != 0;
    }
    const int n = bv::art::SpeciesCount;
    auto orb = cv::ORB::create(1500);
    std::vector<Features> targets;
    std::vector<std::vector<Features>> photos(static_cast<size_t>(n));
    std::vector<double> stable(static_cast<size_t>(n), 0.0);
    // The fixed seed repeats the same colorings and angles on each run with the same options. All
    // pages share this one sequence, so another seeds value changes the draws for every page after
    // the first.
    std::mt19937 rng(20240601);
    for (int i = 0; i < n; ++i) {
        cv::Mat page = PageRenderer::render(i, bv::pages::PageStyle::LineArt, width);
        targets.push_back(detect(orb, page));
        for (int s = 0; s < seeds; ++s) {
            cv::Mat colored = cameraNoise(colorIn(page, rng), rng);
            stable[size_t(i)] += double(stableCount(targets.back(), detect(orb, colored))) / seeds;
            // Features are computed once per photo and kept, because each photo is matched against
            // all n clean pages below.
            photos[size_t(i)].push_back(detect(orb, photograph(colored, rng)));
        }
    }
    std::printf("page width %d px, ORB 1500, %d random colorings per page, %s\n\n", width, seeds,
                lineMode ? "ink only (local threshold)" : "gray levels");
    std::printf("%-22s %9s %9s %8s %11s %11s\n", "page", "keypoints", "stable", "stable%",
                "self inl.", "best other");
    int worstSelf = 1 << 30, worstOther = 0;
    std::vector<std::vector<int>> matrix(size_t(n), std::vector<int>(size_t(n), 0));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            int sum = 0;
            for (const auto& p : photos[size_t(j)])
                sum += inliers(targets[size_t(i)], p);
            // Whole-number mean over the seeds: 30 and 25 inliers give 27.
            matrix[size_t(i)][size_t(j)] = sum / seeds;
        }
    }
    for (int i = 0; i < n; ++i) {
        int other = 0;
        for (int j = 0; j < n; ++j) {
            if (j != i)
                other = std::max(other, matrix[size_t(i)][size_t(j)]);
        }
        // The diagonal holds the page against its own photos; the loop above took the best of the
        // rest of the row.
        int self = matrix[size_t(i)][size_t(i)];
        worstSelf = std::min(worstSelf, self);
        worstOther = std::max(worstOther, other);
        std::printf("%-22s %9zu %9.0f %7.0f%% %11d %11d\n", bv::art::speciesFileStem(i).c_str(),
                    targets[size_t(i)].points.size(), stable[size_t(i)],
                    100.0 * stable[size_t(i)] /
                        double(std::max<size_t>(1, targets[size_t(i)].points.size())),
                    self, other);
    }
    std::printf("\nmatch matrix (inliers; row = clean target, column = colored photo)\n    ");
    for (int j = 0; j < n; ++j)
        std::printf("%5d", j);
    std::printf("\n");
    for (int i = 0; i < n; ++i) {
        std::printf("%3d ", i);
        for (int j = 0; j < n; ++j)
            std::printf("%5d", matrix[size_t(i)][size_t(j)]);
        std::printf("\n");
    }
    // The two figures to compare: the pages can be told apart by inlier count when the worst self
    // match lies clearly above the best match with another page.
    std::printf("\nworst self match %d inliers, best match with another page %d inliers\n",
                worstSelf, worstOther);
    return 0;
}
