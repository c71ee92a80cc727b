#include "engine/ar/FeatureExtractor.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace bv {

FeatureExtractor::FeatureExtractor(const FeatureSettings& settings) : settings_(settings) {
    // ranked by the corner test's own score: on line art seen at a slant it keeps more of the
    // points the page side also kept than a Harris ranking does
    // ORB keeps the picture it is given among its levels: for finer levels alone it is given
    // the picture enlarged one level, and makes the rest from that
    const bool finerOnly = settings.levels == 0;
    CV_Assert(settings.levels >= 0 && settings.finerLevels >= 0 &&
              settings.levels + settings.finerLevels > 0);
    orb_ = cv::ORB::create(settings.maxFeatures, settings.scaleFactor,
                           settings.levels + settings.finerLevels, 31,
                           settings.finerLevels - (finerOnly ? 1 : 0), 2, cv::ORB::FAST_SCORE, 31,
                           settings.fastThreshold);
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
        const int cols = picture.cols; // a local: stores through uint8_t* may alias a member
        for (int y = 0; y < picture.rows; ++y) {
            const uint8_t* __restrict in = picture.ptr<uint8_t>(y);
            uint8_t* __restrict out = brightest.ptr<uint8_t>(y);
            // separate loops per layout so each one vectorises
            if (channels == 3) {
                int x = 0;
#if CV_SIMD128
                for (; x + 16 <= cols; x += 16) {
                    cv::v_uint8x16 b, g, r;
                    cv::v_load_deinterleave(in + 3 * x, b, g, r);
                    cv::v_store(out + x, cv::v_max(b, cv::v_max(g, r)));
                }
#endif
                for (; x < cols; ++x)
                    out[x] = std::max(in[3 * x], std::max(in[3 * x + 1], in[3 * x + 2]));
            } else {
                for (int x = 0; x < cols; ++x)
                    out[x] = std::max(in[4 * x], std::max(in[4 * x + 1], in[4 * x + 2]));
            }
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
    ink.create(picture.size(), CV_8UC1);
    const int cols = picture.cols;
    for (int y = 0; y < picture.rows; ++y) {
        const uint8_t* __restrict b = brightest.ptr<uint8_t>(y);
        const uint8_t* __restrict w = white.ptr<uint8_t>(y);
        uint8_t* __restrict out = ink.ptr<uint8_t>(y);
        for (int x = 0; x < cols; ++x) {
            const float gain = 283.0f / float(std::max<int>(w[x], 24));
            out[x] = uint8_t(std::min(255.0f, float(b[x]) * gain));
        }
    }
}

void FeatureExtractor::linesOnly(const cv::Mat& ink, cv::Mat& lines, int width) {
    CV_Assert(ink.type() == CV_8UC1);
    // a closing wider than any line (even one smeared by a moving hand) takes the lines out and
    // leaves paper and fills with their edges; divided by that, both saturate to flat white, and
    // a line on a navy fill is as dark as one on white paper
    cv::Mat around;
    const int size = std::max(3, width) | 1;
    cv::morphologyEx(ink, around, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(size, size)));
    lines.create(ink.size(), CV_8UC1);
    const int cols = ink.cols;
    for (int y = 0; y < ink.rows; ++y) {
        const uint8_t* __restrict v = ink.ptr<uint8_t>(y);
        const uint8_t* __restrict a = around.ptr<uint8_t>(y);
        uint8_t* __restrict out = lines.ptr<uint8_t>(y);
        for (int x = 0; x < cols; ++x) {
            // as inkImage: linear up to 90 percent, and what is darker than 24 counts as 24
            const float gain = 283.0f / float(std::max<int>(a[x], 24));
            out[x] = uint8_t(std::min(255.0f, float(v[x]) * gain));
        }
    }
}

void FeatureExtractor::detect(const cv::Mat& ink, std::vector<cv::KeyPoint>& keypoints,
                              cv::Mat& descriptors, const cv::Mat& mask) const {
    CV_Assert(ink.type() == CV_8UC1);
    keypoints.clear();
    if (settings_.levels == 0) {
        const float scale = settings_.scaleFactor;
        cv::Mat larger, largerMask;
        cv::resize(ink, larger, cv::Size(), scale, scale, cv::INTER_LINEAR);
        if (!mask.empty())
            cv::resize(mask, largerMask, larger.size(), 0, 0, cv::INTER_NEAREST);
        orb_->detectAndCompute(larger, largerMask, keypoints, descriptors);
        for (cv::KeyPoint& k : keypoints) {
            k.pt /= scale;
            k.size /= scale;
        }
    } else {
        orb_->detectAndCompute(ink, mask, keypoints, descriptors);
    }
    for (cv::KeyPoint& k : keypoints)
        k.octave -= settings_.finerLevels;
    if (descriptors.empty())
        descriptors.create(0, DescriptorBytes, CV_8U);
}

} // namespace bv
