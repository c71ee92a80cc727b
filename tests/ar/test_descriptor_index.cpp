#include "engine/ar/DescriptorIndex.h"

#include <gtest/gtest.h>

#include <random>

using namespace bv;

namespace {

cv::Mat randomDescriptors(int rows, uint32_t seed) {
    std::mt19937 random(seed);
    cv::Mat d(rows, 32, CV_8U);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 32; ++c)
            d.at<uint8_t>(r, c) = uint8_t(random());
    return d;
}

std::vector<cv::Point2f> spreadPoints(int count) {
    std::vector<cv::Point2f> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(float(37 * i % 1000), float(53 * i % 700));
    return points;
}

void flipBits(cv::Mat row, int bits) {
    for (int b = 0; b < bits; ++b)
        row.at<uint8_t>(0, (b * 7) % 32) ^= uint8_t(1u << (b % 8));
}

} // namespace

// Pages beyond the first keep their own numbers, each query finds the feature it was made from,
// and the same point seen in a second view is no rival for the ratio test.
TEST(DescriptorIndexTest, FindsEachPagesOwnFeature) {
    DescriptorIndex index;
    std::vector<cv::Mat> pages;
    for (int t = 0; t < 5; ++t) {
        pages.push_back(randomDescriptors(300, uint32_t(t + 1)));
        cv::Mat descriptors = pages.back().clone();
        std::vector<cv::Point2f> points = spreadPoints(descriptors.rows);
        // row 0 again, a few bits off, at the same place: the point in a tilted view
        cv::Mat twin = descriptors.row(0).clone();
        flipBits(twin, 6);
        descriptors.push_back(twin);
        points.push_back(points[0] + cv::Point2f(3, 2));
        index.add(t, descriptors, points, 1000.0f);
    }
    index.build();
    EXPECT_EQ(index.indexedSize(), size_t(5 * 301)) << "nothing is left out by default";

    for (int t = 0; t < 5; ++t) {
        cv::Mat queries;
        for (int r : {0, 17, 299}) {
            cv::Mat q = pages[size_t(t)].row(r).clone();
            flipBits(q, 4);
            queries.push_back(q);
        }
        std::vector<DescriptorMatch> matches;
        index.match(queries, 64, matches);
        for (int q = 0; q < queries.rows; ++q) {
            const DescriptorMatch* best = nullptr;
            for (const DescriptorMatch& m : matches)
                if (m.query == q && (!best || m.distance < best->distance))
                    best = &m;
            ASSERT_NE(best, nullptr) << "page " << t << " query " << q;
            EXPECT_EQ(index.feature(best->feature).target, t);
            const int point = index.feature(best->feature).point;
            if (q == 0)
                EXPECT_TRUE(point == 0 || point == 300) << point; // either view of that point
            else
                EXPECT_EQ(point, q == 1 ? 17 : 299);
            EXPECT_LE(best->distance, 4);
            EXPECT_GT(best->secondDistance, 64) << "the twin of row 0 is the same point";
        }
    }
}

// With pruning asked for, a feature that many other points look like is not indexed.
TEST(DescriptorIndexTest, LeavesOutCommonLooksWhenAsked) {
    DescriptorIndexSettings settings;
    settings.commonNeighbours = 3;
    DescriptorIndex index(settings);
    cv::Mat descriptors = randomDescriptors(200, 9);
    for (int r = 1; r <= 8; ++r) { // eight points that look like point 0: one bit off each
        descriptors.row(0).copyTo(descriptors.row(r));
        descriptors.at<uint8_t>(r, 3 * r) ^= uint8_t(1u << (r % 8));
    }
    index.add(0, descriptors, spreadPoints(descriptors.rows), 1000.0f);
    index.build();
    EXPECT_EQ(index.indexedSize(), size_t(200 - 9));
}
