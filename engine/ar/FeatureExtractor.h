#pragma once
// Keypoints and binary descriptors of a picture, the same way for page images and camera frames.
// Pages are line art that children color in, so everything works on the "ink" picture: the
// brightest channel of each pixel. Colored fills come out light, the printed lines stay dark,
// and a page keeps looking like its line art whatever colors it was given.

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

#include <vector>

namespace bv {

// Keypoint pyramid levels are this far apart, on the page side and the frame side alike.
constexpr float PyramidScale = 1.2f;

struct FeatureSettings {
    int maxFeatures = 1000; // over all pyramid levels
    float scaleFactor = PyramidScale;
    int levels = 8;
    int fastThreshold = 16;
    // levels finer than the picture's own, from it enlarged; their keypoints get octaves below 0
    // (0 stays the picture's own scale). With `levels` 0 only these are searched.
    int finerLevels = 0;
};

class FeatureExtractor {
public:
    static constexpr int DescriptorBytes = 32; // 256-bit binary descriptors

    explicit FeatureExtractor(const FeatureSettings& settings = {});

    // BGR, BGRA or gray in, 8-bit single channel out (gray input is taken as it is).
    static void inkImage(const cv::Mat& picture, cv::Mat& ink);
    // An ink picture's lines against the paper or fill right around them: every fill, however
    // dark, turns paper white and only what is thinner than `width` pixels stays dark.
    static void linesOnly(const cv::Mat& ink, cv::Mat& lines, int width);

    // Descriptors are CV_8U rows of DescriptorBytes, one per keypoint.
    void detect(const cv::Mat& ink, std::vector<cv::KeyPoint>& keypoints, cv::Mat& descriptors,
                const cv::Mat& mask = cv::Mat()) const;

    const FeatureSettings& settings() const { return settings_; }

private:
    FeatureSettings settings_;
    cv::Ptr<cv::ORB> orb_;
};

} // namespace bv
