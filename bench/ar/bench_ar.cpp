// Speed of the page tracker on one core: recognising a 640 x 480 frame against the 20 pages
// (goal: 15 ms, with a page or without), and following a page once found (goal: 3 ms).
//   bench_ar [--benchmark_filter=...]
// The generated pages in the build's asset folder are used when present, else procedural ones
// (BRIMVALE_PAGES_DIR points at another folder of pages).

#include "content/art/dinos/Species.h"
#include "engine/ar/DatasetBuilder.h"
#include "engine/ar/PageTracker.h"
#include "tests/ar/support/SyntheticScene.h"

#include <opencv2/core/utility.hpp>

#include <benchmark/benchmark.h>

#include <memory>

namespace bv {
namespace {

struct Bench {
    std::vector<cv::Mat> pages;
    std::shared_ptr<const PageRecognizer> recognizer;
    std::vector<artest::SyntheticFrame> sights; // one page each, varied
    std::vector<int> sightPages;
    std::vector<cv::Mat> desks;                // no page
    std::vector<artest::SyntheticFrame> steep; // a page held at 65 to 70 degrees
    std::vector<int> steepPages;
};

const Bench& bench() {
    static const Bench b = [] {
        cv::setNumThreads(1);
        Bench s;
        s.pages = artest::loadPages();
        PageDataset dataset;
        DatasetBuilder builder;
        for (size_t i = 0; i < s.pages.size(); ++i)
            dataset.add(*builder.measure(std::to_string(i), s.pages[i], 2000, 1351));
        s.recognizer = std::make_shared<PageRecognizer>(std::move(dataset));
        cv::RNG rng(3), steepRng(4);
        for (int i = 0; i < 16; ++i) {
            const int page = (i * 7) % bv::art::SpeciesCount;
            const auto view =
                artest::randomView(rng, 10.0 * (i % 6), 0.5 + 0.1 * (i % 4), 0.3 * (i % 4));
            s.sights.push_back(artest::renderView(artest::colorIn(s.pages[size_t(page)], i),
                                                  artest::makeDesk({640, 480}, i), view,
                                                  uint64_t(i)));
            s.sightPages.push_back(page);
            s.desks.push_back(artest::makeDesk({640, 480}, 100 + i, i % 2 == 0));
            const int steepPage = (i * 3 + 1) % bv::art::SpeciesCount;
            const auto steepView =
                artest::randomView(steepRng, 65 + 5 * (i % 2), 0.6 + 0.1 * (i % 4), 0.4 * (i % 3));
            s.steep.push_back(artest::renderView(artest::colorIn(s.pages[size_t(steepPage)], i),
                                                 artest::makeDesk({640, 480}, 200 + i), steepView,
                                                 uint64_t(i + 50)));
            s.steepPages.push_back(steepPage);
        }
        return s;
    }();
    return b;
}

// The recognizer's steps' times, summed over frames, then reported per frame (milliseconds).
void addSteps(RecognizerStats& sum, const RecognizerStats& st) {
    sum.featureMs += st.featureMs, sum.indexMs += st.indexMs, sum.matchMs += st.matchMs;
    sum.verifyMs += st.verifyMs, sum.ransacMs += st.ransacMs, sum.guidedMs += st.guidedMs;
    sum.alignMs += st.alignMs, sum.correlationMs += st.correlationMs;
}

void reportSteps(benchmark::State& state, const RecognizerStats& sum, double frames) {
    state.counters["features"] = sum.featureMs / frames;
    state.counters["index"] = sum.indexMs / frames;
    state.counters["verifying"] = sum.verifyMs / frames;
    state.counters["fitting"] = sum.ransacMs / frames;
    state.counters["guided"] = sum.guidedMs / frames;
    state.counters["aligning"] = sum.alignMs / frames;
    state.counters["correlating"] = sum.correlationMs / frames;
}

// A frame with a page in it: ink picture, features, matching, verification, alignment.
void BM_RecognizePage(benchmark::State& state) {
    const Bench& b = bench();
    cv::setNumThreads(1);
    size_t i = 0, found = 0, right = 0;
    double passes = 0;
    RecognizerStats sum;
    for (auto _ : state) {
        const artest::SyntheticFrame& frame = b.sights[i % b.sights.size()];
        cv::Mat ink;
        FeatureExtractor::inkImage(frame.bgr, ink);
        const auto detections = b.recognizer->detect(ink, 1);
        const RecognizerStats& st = b.recognizer->lastStats();
        addSteps(sum, st);
        passes += st.passes;
        found += !detections.empty();
        right += !detections.empty() && detections[0].target == b.sightPages[i % b.sights.size()];
        benchmark::DoNotOptimize(detections.data());
        ++i;
    }
    state.counters["found"] = double(found) / double(i);
    state.counters["right"] = double(right) / double(i);
    reportSteps(state, sum, double(i));
    state.counters["matching"] = sum.matchMs / double(i);
    state.counters["passes"] = passes / double(i);
}
BENCHMARK(BM_RecognizePage)->Unit(benchmark::kMillisecond);

// A frame with a page held steeply: what the second search costs on top of the first.
void BM_RecognizeSteepPage(benchmark::State& state) {
    const Bench& b = bench();
    cv::setNumThreads(1);
    size_t i = 0, right = 0;
    double passes = 0;
    for (auto _ : state) {
        cv::Mat ink;
        FeatureExtractor::inkImage(b.steep[i % b.steep.size()].bgr, ink);
        const auto detections = b.recognizer->detect(ink, 1);
        passes += b.recognizer->lastStats().passes;
        right += !detections.empty() && detections[0].target == b.steepPages[i % b.steep.size()];
        ++i;
    }
    state.counters["right"] = double(right) / double(i);
    state.counters["passes"] = passes / double(i);
}
BENCHMARK(BM_RecognizeSteepPage)->Unit(benchmark::kMillisecond);

// The picture every step works on, from a camera frame.
void BM_InkImage(benchmark::State& state) {
    const Bench& b = bench();
    cv::setNumThreads(1);
    cv::Mat ink;
    size_t i = 0;
    for (auto _ : state) {
        FeatureExtractor::inkImage(b.sights[i++ % b.sights.size()].bgr, ink);
        benchmark::DoNotOptimize(ink.data);
    }
}
BENCHMARK(BM_InkImage)->Unit(benchmark::kMillisecond);

// A frame without any page: what the tracker spends while it looks.
void BM_RecognizeNothing(benchmark::State& state) {
    const Bench& b = bench();
    cv::setNumThreads(1);
    size_t i = 0;
    double passes = 0, anisotropy = 0, refused = 0, candidates = 0, confirmed = 0;
    RecognizerStats sum;
    for (auto _ : state) {
        cv::Mat ink;
        FeatureExtractor::inkImage(b.desks[i++ % b.desks.size()], ink);
        benchmark::DoNotOptimize(b.recognizer->detect(ink, 1).size());
        const RecognizerStats& st = b.recognizer->lastStats();
        addSteps(sum, st);
        passes += st.passes, anisotropy += st.anisotropy, candidates += st.candidates;
        for (const RecognizerStats::Attempt& a : st.attempts)
            (a.stage == 0 ? refused : confirmed) += 1;
    }
    state.counters["anisotropy"] = anisotropy / double(i);
    // pages whose RANSAC fit was refused, fitted and then checked in full, per frame
    reportSteps(state, sum, double(i));
    state.counters["passes"] = passes / double(i);
    state.counters["refused"] = refused / double(i);
    state.counters["fitted"] = candidates / double(i);
    state.counters["confirmed"] = confirmed / double(i);
}
BENCHMARK(BM_RecognizeNothing)->Unit(benchmark::kMillisecond);

// A found page followed through a slow sweep, one frame per iteration.
void BM_TrackPage(benchmark::State& state) {
    const Bench& b = bench();
    cv::setNumThreads(1);
    const int page = 6;
    const cv::Mat colored = artest::colorIn(b.pages[page], 1);
    const cv::Mat desk = artest::makeDesk({640, 480}, 7);
    std::vector<cv::Mat> frames;
    const int steps = 60;
    for (int k = 0; k < steps; ++k) {
        const double t = 0.5 - 0.5 * std::cos(2 * CV_PI * k / steps); // there and back again
        artest::ViewParams v;
        v.pageWidth = 0.6 + 0.15 * t;
        v.rollDeg = 30 * t;
        v.tiltDeg = 35 * t;
        v.shift = {-50 + 100 * t, 20 - 40 * t};
        v.noiseSigma = 2;
        v.blurSigma = 0.6;
        frames.push_back(artest::renderView(colored, desk, v, uint64_t(k)).bgr);
    }
    PageTracker tracker(b.recognizer);
    tracker.process(frames[0]); // found
    size_t i = 1, followed = 0, processed = 0;
    for (auto _ : state) {
        const auto seen = tracker.process(frames[i++ % frames.size()]);
        followed += seen.size() == 1 && seen[0].status == TrackingStatus::Tracked;
        ++processed;
    }
    state.counters["tracked"] = double(followed) / double(processed);
}
BENCHMARK(BM_TrackPage)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace bv
