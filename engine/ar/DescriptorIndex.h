#pragma once
// Approximate nearest neighbours among the 256-bit descriptors of every page at once:
// locality-sensitive hashing on sampled descriptor bits (several tables, each keyed by its own
// choice of bits), then exact Hamming distances on the candidates the tables return.
//
// Pages of one book share much of their drawing (the same border, badges, flowers), and line art
// repeats itself (a stretch of line looks like any other). Such looks crowd into the same
// buckets, and a bucket that full is not read: it costs time and identifies nothing. Features
// with many look-alikes can also be left out when the index is built, which is cheaper still but
// loses what a page seen at a slant has left: the few features it shows are often those. A frame
// feature can be as close to one page as to another, so the index reports, per query, the best
// feature of each of the nearest few pages, and leaves the choice of page to geometry.
// Built once per dataset; queries only read it.

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace bv {

struct IndexedFeature {
    int target; // index into the dataset's targets
    int point;  // index into that target's points
};

struct DescriptorMatch {
    int query = -1;   // row of the query descriptors
    int feature = -1; // the nearest feature of one page
    int distance = 0;
    int secondDistance = 256; // the next nearest feature of that page at another point
};

struct DescriptorIndexSettings {
    int tables = 12;
    int keyBits = 14;
    int pagesPerQuery = 3;        // nearest pages reported per query
    float samePointShare = 0.02f; // features closer than this share of the page width are
                                  // one point (seen in two views), not rivals
    int commonDistance = 40;      // a feature with more than `commonNeighbours` others this
    int commonNeighbours = -1;    // close (at other points) is not indexed; -1: all are
    int maxBucket = 48;           // fuller buckets hold only common looks and are not read
};

class DescriptorIndex {
public:
    explicit DescriptorIndex(DescriptorIndexSettings settings = {});

    // One target's descriptors (CV_8U, 32 bytes a row) and where its points lie on a page
    // `pageWidth` pixels wide.
    void add(int target, const cv::Mat& descriptors, const std::vector<cv::Point2f>& points,
             float pageWidth);
    // Only the given rows (points keep their row numbers).
    void add(int target, const cv::Mat& descriptors, const std::vector<cv::Point2f>& points,
             float pageWidth, const std::vector<int>& rows);
    void build(); // after the last add, before the first query

    // Matches whose distance exceeds `maxDistance` are left out.
    void match(const cv::Mat& queries, int maxDistance,
               std::vector<DescriptorMatch>& matches) const;

    const IndexedFeature& feature(int index) const { return features_[size_t(index)]; }
    size_t size() const { return features_.size(); }
    size_t indexedSize() const { return indexed_; }

private:
    using Descriptor = std::array<uint64_t, 4>;
    uint32_t key(const Descriptor& d, int table) const;
    void chooseKeyBits();
    void fillTables(const std::vector<uint32_t>& ids);

    DescriptorIndexSettings settings_;
    std::vector<Descriptor> descriptors_;
    std::vector<IndexedFeature> features_;
    std::vector<cv::Point2f> points_;
    std::vector<float> samePointRadius2_; // per target, page pixels squared
    int targets_ = 0;
    size_t indexed_ = 0;
    std::vector<std::vector<uint8_t>> keyBits_;      // per table: the sampled bit positions
    std::vector<std::vector<uint32_t>> bucketStart_; // per table: CSR offsets into entries_
    // per table: an indexed feature's position in the arrays below, shifted up past its target,
    // so the page a candidate belongs to is known before any of it is read
    std::vector<std::vector<uint32_t>> entries_;
    static constexpr int TargetBits = 8;
    // What a query reads of an indexed feature. Most candidates are only measured, so the
    // descriptors lie on their own, two to a cache line; where the feature lies is read only
    // for the few that come close.
    struct alignas(32) Packed {
        Descriptor descriptor;
    };
    struct Place {
        cv::Point2f point;
        uint32_t id;
    };
    std::vector<Packed> packed_;
    std::vector<Place> places_;
    // A query's nearest feature of one page so far, and the next nearest at another point.
    struct PerPage {
        int best = 257, second = 257; // 257: none yet
        uint32_t bestId = UINT32_MAX;
        cv::Point2f bestPoint;
        // a feature `distance` away, at `place`; features within `samePoint2` (squared) of the
        // best are that point seen in another view, not a rival
        void offer(int distance, const Place& place, float samePoint2) {
            if (place.id == bestId)
                return;
            bool samePoint = false;
            if (best <= 256) {
                const cv::Point2f gap = place.point - bestPoint;
                samePoint = gap.dot(gap) <= samePoint2;
            }
            if (distance < best) {
                if (!samePoint)
                    second = best;
                best = distance;
                bestId = place.id;
                bestPoint = place.point;
            } else if (!samePoint) {
                second = distance;
            }
        }
    };
};

} // namespace bv
