/*
 * Finds the nearest stored features of a query descriptor, page by page: sampled bits pick
 * buckets, and exact Hamming distances rank what the buckets hold. Adding appends to parallel
 * arrays that share one feature number; building chooses the key bits, fills the tables and may
 * refill them with only the distinctive features. Matching reads those tables and changes nothing,
 * so the build has to come after the last add and before the first match. Table entries hold
 * positions in packed_ and places_, and places_ leads back to the feature number.
 */
#include "engine/ar/DescriptorIndex.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>

namespace bv {
namespace {

// XOR leaves a one for each differing bit, so the result runs from 0 to 256. PerPage relies on
// that range when it uses 257 for "none yet".
inline int hamming(const std::array<uint64_t, 4>& a, const std::array<uint64_t, 4>& b) {
    return std::popcount(a[0] ^ b[0]) + std::popcount(a[1] ^ b[1]) + std::popcount(a[2] ^ b[2]) +
           std::popcount(a[3] ^ b[3]);
}

// Copied rather than cast, because a row of bytes need not be aligned for 64-bit reads.
inline std::array<uint64_t, 4> load(const uint8_t* row) {
    std::array<uint64_t, 4> d;
    std::memcpy(d.data(), row, sizeof(d));
    return d;
}

inline uint32_t bitOf(const std::array<uint64_t, 4>& d, int bit) {
    return uint32_t((d[size_t(bit >> 6)] >> (bit & 63)) & 1u);
}

} // namespace

DescriptorIndex::DescriptorIndex(DescriptorIndexSettings settings) : settings_(settings) {
    // Each table gets 2^keyBits + 1 offsets, about a million at 20 bits. The limit also guarantees
    // chooseKeyBits an unused candidate at every step.
    CV_Assert(settings_.tables > 0 && settings_.keyBits > 0 && settings_.keyBits <= 20);
    CV_Assert(settings_.pagesPerQuery > 0);
}

// The first chosen bit becomes the lowest of the key, so bits read as 1, 0, 1 give 5. Stored
// features and queries must both get their keys here, or they would look in different buckets.
uint32_t DescriptorIndex::key(const Descriptor& d, int table) const {
    uint32_t k = 0;
    const auto& bits = keyBits_[size_t(table)];
    for (size_t b = 0; b < bits.size(); ++b)
        k |= bitOf(d, bits[b]) << b;
    return k;
}

void DescriptorIndex::add(int target, const cv::Mat& descriptors,
                          const std::vector<cv::Point2f>& points, float pageWidth) {
    std::vector<int> rows(size_t(descriptors.rows));
    for (int r = 0; r < descriptors.rows; ++r)
        rows[size_t(r)] = r;
    add(target, descriptors, points, pageWidth, rows);
}

void DescriptorIndex::add(int target, const cv::Mat& descriptors,
                          const std::vector<cv::Point2f>& points, float pageWidth,
                          const std::vector<int>& rows) {
    CV_Assert(descriptors.empty() || (descriptors.type() == CV_8U && descriptors.cols == 32));
    // Points must cover the whole descriptor matrix even when only some rows are taken, as both
    // are indexed by the same row number. A target has to fit the low 8 bits of a table entry, so
    // 255 is the highest.
    CV_Assert(descriptors.rows == int(points.size()) && target >= 0 && target < (1 << TargetBits));
    targets_ = std::max(targets_, target + 1);
    samePointRadius2_.resize(size_t(targets_), 0.0f);
    // Kept squared so that gaps compare without a root: a share of 0.02 on a page 1000 pixels wide
    // is a radius of 20, stored as 400. Another add for the same target replaces the radius for
    // all its features.
    const float radius = settings_.samePointShare * pageWidth;
    samePointRadius2_[size_t(target)] = radius * radius;
    for (int r : rows) {
        CV_Assert(r >= 0 && r < descriptors.rows);
        descriptors_.push_back(load(descriptors.ptr(r)));
        features_.push_back({target, r});
        points_.push_back(points[size_t(r)]);
    }
}

// Descriptor bits of line art are far from independent fair coins: keys of random bits pile
// most features into a few buckets. Each table's key is grown greedily instead, adding the bit
// (from a random share of all bits, so tables differ) that splits a sample most evenly.
void DescriptorIndex::chooseKeyBits() {
    std::mt19937 random(0x5eed);
    std::vector<uint32_t> sample;
    const size_t sampleSize = std::min<size_t>(descriptors_.size(), 4000);
    // Spreads the sample over all features, and so over the pages: with 10000 of them the picks
    // run 0, 2, 5, 7 and so on.
    for (size_t i = 0; i < sampleSize; ++i)
        sample.push_back(uint32_t(i * descriptors_.size() / std::max<size_t>(1, sampleSize)));
    keyBits_.assign(size_t(settings_.tables), {});
    std::vector<uint32_t> keys(sample.size()), counts;
    std::vector<int> bits(256);
    for (int b = 0; b < 256; ++b)
        bits[size_t(b)] = b;
    for (auto& chosen : keyBits_) {
        std::fill(keys.begin(), keys.end(), 0);
        for (int step = 0; step < settings_.keyBits; ++step) {
            std::shuffle(bits.begin(), bits.end(), random);
            int bestBit = -1;
            double bestCost = 0;
            counts.assign(size_t(1) << (step + 1), 0);
            // After the shuffle the first 48 are a random draw without repeats. At most 19 can
            // already be in this key, so bestBit is always set.
            for (int c = 0; c < 48; ++c) {
                const int bit = bits[size_t(c)];
                if (std::find(chosen.begin(), chosen.end(), uint8_t(bit)) != chosen.end())
                    continue;
                std::fill(counts.begin(), counts.end(), 0);
                for (size_t i = 0; i < sample.size(); ++i)
                    ++counts[keys[i] | (bitOf(descriptors_[sample[i]], bit) << step)];
                // The sum of squared bucket sizes is lowest for an even split: 100 features split
                // 50 and 50 cost 5000, split 90 and 10 they cost 8200.
                double cost = 0;
                for (uint32_t n : counts)
                    cost += double(n) * n;
                if (bestBit < 0 || cost < bestCost) {
                    bestBit = bit;
                    bestCost = cost;
                }
            }
            chosen.push_back(uint8_t(bestBit));
            for (size_t i = 0; i < sample.size(); ++i)
                keys[i] |= bitOf(descriptors_[sample[i]], bestBit) << step;
        }
    }
}

void DescriptorIndex::fillTables(const std::vector<uint32_t>& ids) {
    // An entry is a position in ids shifted up 8 bits, with the target below: position 5 of target
    // 3 is 1283. That leaves 24 bits for the position.
    CV_Assert(ids.size() < (size_t(1) << (32 - TargetBits)));
    const size_t buckets = size_t(1) << settings_.keyBits;
    bucketStart_.assign(size_t(settings_.tables), {});
    entries_.assign(size_t(settings_.tables), {});
    std::vector<uint32_t> keys(ids.size());
    for (int t = 0; t < settings_.tables; ++t) {
        auto& start = bucketStart_[size_t(t)];
        start.assign(buckets + 1, 0);
        for (size_t i = 0; i < ids.size(); ++i) {
            keys[i] = key(descriptors_[ids[i]], t);
            // Counted one slot up so that the running sum yields start offsets. Keys 2, 0, 2 over
            // four buckets give 0, 1, 0, 2, 0, then 0, 1, 1, 3, 3: bucket 2 is entries 1 and 2.
            ++start[keys[i] + 1];
        }
        for (size_t b = 0; b < buckets; ++b)
            start[b + 1] += start[b];
        auto& entries = entries_[size_t(t)];
        entries.resize(ids.size());
        // The write positions move as entries go in, so they are a copy; start must keep the
        // offsets for lookups.
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (size_t i = 0; i < ids.size(); ++i)
            entries[fill[keys[i]]++] =
                uint32_t(i) << TargetBits | uint32_t(features_[ids[i]].target);
    }
    packed_.clear();
    places_.clear();
    for (uint32_t id : ids) {
        packed_.push_back({descriptors_[id]});
        places_.push_back({points_[id], id});
    }
    indexed_ = ids.size();
}

void DescriptorIndex::build() {
    chooseKeyBits();
    std::vector<uint32_t> all(descriptors_.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = uint32_t(i);
    // Everything goes in first, so each feature is judged against all the others. Here a position
    // in ids equals the feature number, which the loop below depends on.
    fillTables(all);
    if (settings_.commonNeighbours < 0)
        return;
    // keep what stands out: few look-alikes at other points, on this page or any other (each
    // feature on its own, so the work is shared among the cores: it is most of the build)
    std::vector<uint8_t> keep(all.size(), 0);
    cv::parallel_for_(cv::Range(0, int(all.size())), [&](const cv::Range& range) {
        // Holds the last feature that met each candidate, since one candidate can come out of
        // several tables. Storing i instead of a flag saves clearing between features.
        std::vector<uint32_t> seen(descriptors_.size(), UINT32_MAX);
        for (int r = range.start; r < range.end; ++r) {
            const uint32_t i = uint32_t(r);
            int alike = 0;
            const Descriptor& d = descriptors_[i];
            const int target = features_[i].target;
            const float radius2 = samePointRadius2_[size_t(target)];
            for (int t = 0; t < settings_.tables && alike <= settings_.commonNeighbours; ++t) {
                const uint32_t k = key(d, t);
                const auto& start = bucketStart_[size_t(t)];
                for (uint32_t e = start[k]; e < start[k + 1]; ++e) {
                    // the tables hold every feature
                    const uint32_t j = entries_[size_t(t)][e] >> TargetBits;
                    if (j == i || seen[j] == i)
                        continue;
                    seen[j] = i;
                    if (hamming(d, descriptors_[j]) > settings_.commonDistance)
                        continue;
                    if (features_[j].target == target) {
                        const cv::Point2f gap = points_[j] - points_[i];
                        if (gap.dot(gap) <= radius2)
                            continue;
                    }
                    if (++alike > settings_.commonNeighbours)
                        break;
                }
            }
            // Each feature writes only its own byte, so parallel ranges do not collide. With a
            // limit of 2, the third look-alike drops the feature.
            keep[i] = alike <= settings_.commonNeighbours;
        }
    });
    std::vector<uint32_t> distinct;
    for (uint32_t i : all)
        if (keep[i])
            distinct.push_back(i);
    fillTables(distinct);
}

void DescriptorIndex::match(const cv::Mat& queries, int maxDistance,
                            std::vector<DescriptorMatch>& matches) const {
    matches.clear();
    if (queries.empty() || descriptors_.empty())
        return;
    CV_Assert(queries.type() == CV_8U && queries.cols == 32);
    CV_Assert(!bucketStart_.empty());
    std::vector<PerPage> pages(size_t(targets_), PerPage{});
    std::vector<int> touched;
    std::vector<DescriptorMatch> ofQuery;
    std::array<uint32_t, 32> keys{};
    CV_Assert(settings_.tables <= int(keys.size()));
    std::vector<uint32_t> found;
    // Most of the time goes to waiting on memory, and waiting in parallel is cheaper: the next
    // query's buckets are fetched while this one is measured, then each batch of records.
    std::array<uint32_t, 32> nextKeys{};
    auto keysOf = [&](int q, std::array<uint32_t, 32>& out) {
        const Descriptor d = load(queries.ptr(q));
        for (int t = 0; t < settings_.tables; ++t) {
            out[size_t(t)] = key(d, t);
            __builtin_prefetch(&bucketStart_[size_t(t)][out[size_t(t)]]);
        }
    };
    keysOf(0, keys);
    for (int q = 0; q < queries.rows; ++q) {
        const Descriptor d = load(queries.ptr(q));
        touched.clear();
        if (q + 1 < queries.rows)
            keysOf(q + 1, nextKeys);
        for (int t = 0; t < settings_.tables; ++t)
            __builtin_prefetch(entries_[size_t(t)].data() +
                               bucketStart_[size_t(t)][keys[size_t(t)]]);
        // a feature can come out of several tables; seeing it twice changes nothing below
        found.clear();
        for (int t = 0; t < settings_.tables; ++t) {
            const auto& start = bucketStart_[size_t(t)];
            const uint32_t k = keys[size_t(t)];
            // This skips the bucket in one table only; its features can still be found through
            // another.
            if (start[k + 1] - start[k] > uint32_t(settings_.maxBucket))
                continue;
            found.insert(found.end(), entries_[size_t(t)].begin() + start[k],
                         entries_[size_t(t)].begin() + start[k + 1]);
        }
        for (uint32_t e : found)
            __builtin_prefetch(&packed_[e >> TargetBits]);
        for (uint32_t e : found) {
            const uint32_t r = e >> TargetBits, target = e & ((1u << TargetBits) - 1);
            const int distance = hamming(d, packed_[r].descriptor);
            PerPage& page = pages[target];
            // A page's first candidate always passes the test below, as its distance is at most
            // 256 and second starts at 257. Best then leaves 257, so the page is listed once.
            if (page.best == 257)
                touched.push_back(int(target));
            // Second is never below best, so a distance that does not beat it can change neither,
            // and the place need not be read.
            if (distance < page.second)
                page.offer(distance, places_[r], samePointRadius2_[target]);
        }
        ofQuery.clear();
        for (int target : touched) {
            PerPage& page = pages[size_t(target)];
            // A page without a rival still has second at 257, reported as 256, the largest real
            // distance.
            if (page.best <= maxDistance)
                ofQuery.push_back({q, int(page.bestId), page.best, std::min(page.second, 256)});
            // Resetting just the touched pages readies the array for the next query without a
            // sweep over all of them.
            page = PerPage{};
        }
        // Sorted only when something must be cut; a shorter list keeps the order in which its
        // pages were met.
        if (int(ofQuery.size()) > settings_.pagesPerQuery) {
            std::partial_sort(ofQuery.begin(), ofQuery.begin() + settings_.pagesPerQuery,
                              ofQuery.end(),
                              [](const DescriptorMatch& a, const DescriptorMatch& b) {
                                  return a.distance < b.distance;
                              });
            ofQuery.resize(size_t(settings_.pagesPerQuery));
        }
        matches.insert(matches.end(), ofQuery.begin(), ofQuery.end());
        std::swap(keys, nextKeys);
    }
}

} // namespace bv
