#include "engine/ar/FeatureExtractor.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>

namespace bv {

FeatureExtractor::FeatureExtractor(const FeatureSettings& settings) : settings_(settings) {
    orb_ = cv::ORB::create(settings.maxFeatures, settings.scaleFactor, settings.levels, 31, 0, 2,
                           cv::ORB::HARRIS_SCORE, 31, settings.fastThreshold);
}

void FeatureExtractor::inkImage(const cv::Mat& picture, cv::Mat& ink) {
    CV_Assert(picture.depth() == CV_8U);
    cv::Mat brightest;
    if (picture.channels() == 1) {
        brightest = picture;
    } else {
        const int channels = picture.channels();
        CV_Assert(channels == 3 || channels == 4);
        brightest.create(picture.size(), CV_8UC1);
        for (int y = 0; y < picture.rows; ++y) {
            const uint8_t* in = picture.ptr<uint8_t>(y);
            uint8_t* out = brightest.ptr<uint8_t>(y);
            for (int x = 0; x < picture.cols; ++x, in += channels)
                out[x] = std::max(in[0], std::max(in[1], in[2]));
        }
    }
    // Relative to the paper around it: the local white is the brightest value nearby (found on
    // a quarter-size picture, which is cheap and smooth enough). Paper and light fills saturate
    // to flat white, so camera noise on them cannot flip descriptor bits that are steady zeros on
    // the page image; lines keep their full gradient.
    cv::Mat small, white;
    cv::resize(brightest, small, cv::Size((picture.cols + 3) / 4, (picture.rows + 3) / 4), 0, 0,
               cv::INTER_AREA);
    cv::dilate(small, white, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    cv::blur(white, white, cv::Size(5, 5));
    cv::resize(white, white, picture.size(), 0, 0, cv::INTER_LINEAR);
    // linear up to 90 percent of the local white, which is where paper saturates
    static const std::array<uint32_t, 256> gain = [] {
        std::array<uint32_t, 256> g{};
        for (int w = 0; w < 256; ++w)
            g[size_t(w)] = uint32_t((283u << 16) / uint32_t(std::max(w, 24)));
        return g;
    }();
    ink.create(picture.size(), CV_8UC1);
    for (int y = 0; y < picture.rows; ++y) {
        const uint8_t* b = brightest.ptr<uint8_t>(y);
        const uint8_t* w = white.ptr<uint8_t>(y);
        uint8_t* out = ink.ptr<uint8_t>(y);
        for (int x = 0; x < picture.cols; ++x)
            out[x] = uint8_t(std::min<uint32_t>(255u, (uint32_t(b[x]) * gain[w[x]]) >> 16));
    }
}

void FeatureExtractor::detect(const cv::Mat& ink, std::vector<cv::KeyPoint>& keypoints,
                              cv::Mat& descriptors, const cv::Mat& mask) const {
    CV_Assert(ink.type() == CV_8UC1);
    keypoints.clear();
    orb_->detectAndCompute(ink, mask, keypoints, descriptors);
    if (descriptors.empty())
        descriptors.create(0, DescriptorBytes, CV_8U);
}

} // namespace bv
