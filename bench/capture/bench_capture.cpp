// The capture's costs: the rectifying warp at 2000 x 1351 on one and two threads, the whole
// frame of a capture in the headless AR scene at 1280 x 720 (against a frame without one: the
// difference is the grab to the saved file), and loading 20 owned colorings on two threads.
//
//   build/bench/capture/bench_capture --benchmark_min_time=1

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "app/capture/Brimvale.h"
#include "app/capture/CaptureRunner.h"
#include "app/capture/ColoringLoader.h"
#include "app/capture/TextureManager.h"
#include "app/frame/AppState.h"
#include "bench/capture/BenchColorings.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/image/Image.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "tests/ar/support/SyntheticScene.h"
#include "tests/capture/support/CapturePictures.h"

namespace {

std::string benchDir() {
    static std::string dir = (std::filesystem::temp_directory_path() /
                              ("bv_bench_capture_" + std::to_string(::getpid())))
                                 .string();
    return dir;
}

void BM_Warp(benchmark::State& state) {
    const int threads = int(state.range(0));
    const int saved = cv::getNumThreads();
    cv::setNumThreads(threads);
    cv::Mat screen(720, 1280, CV_8UC4);
    cv::randu(screen, 0, 255);
    // a page seen at an angle, as the capture's corners give it
    std::vector<cv::Point2f> src{{330, 120}, {980, 160}, {250, 640}, {1050, 600}};
    std::vector<cv::Point2f> dst{{0, 0}, {2000, 0}, {0, 1351}, {2000, 1351}};
    cv::Mat m = cv::getPerspectiveTransform(src, dst);
    cv::Mat out = screen.clone();
    for (auto _ : state) {
        cv::warpPerspective(screen, out, m, cv::Size(2000, 1351));
        benchmark::DoNotOptimize(out.data);
    }
    cv::setNumThreads(saved);
}
BENCHMARK(BM_Warp)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The headless AR scene with a colored page tracked, shared by the frame benchmarks.
brimvale::CaptureRunner* arRunner() {
    static std::unique_ptr<brimvale::CaptureRunner> runner = [] {
        bv::LogCapture quiet;
        bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
        bv::Paths::setPrivateDir(benchDir() + "/ar");
        bv::Prefs::open(benchDir() + "/ar/prefs.sqlite");
        auto s = std::make_unique<brimvale::CaptureRunner>();
        if (!s->ok())
            return std::unique_ptr<brimvale::CaptureRunner>();
        cv::Mat page, desk;
        cv::cvtColor(bv::artest::colorIn(bv::artest::loadPages(20)[6], 6, 40), page,
                     cv::COLOR_BGR2RGB);
        cv::cvtColor(bv::artest::makeDesk({640, 480}, 6), desk, cv::COLOR_BGR2RGB);
        bvtest::CameraView view;
        view.tiltDeg = 25;
        view.tiltDirectionDeg = 180;
        view.pageWidthShare = 0.7;
        cv::Mat rgb = bvtest::photograph(page, desk, view, 1).rgb;
        bv::Image img(rgb.cols, rgb.rows, 3);
        for (int y = 0; y < rgb.rows; ++y)
            std::memcpy(img.row(y), rgb.ptr(y), img.rowBytes());
        s->pushPicture(img);
        if (!s->waitForPage(30))
            return std::unique_ptr<brimvale::CaptureRunner>();
        return s;
    }();
    return runner.get();
}

void BM_TrackedFrame(benchmark::State& state) {
    brimvale::CaptureRunner* s = arRunner();
    if (!s)
        return state.SkipWithError("no headless AR scene");
    bv::LogCapture quiet;
    for (auto _ : state)
        s->step();
}
BENCHMARK(BM_TrackedFrame)->Unit(benchmark::kMillisecond);

void BM_CaptureFrame(benchmark::State& state) {
    brimvale::CaptureRunner* s = arRunner();
    if (!s)
        return state.SkipWithError("no headless AR scene");
    bv::LogCapture quiet;
    brimvale::Brimvale* b = s->brimvale();
    for (auto _ : state) {
        b->Coloring();
        s->step(); // rendered without the dinosaur, grabbed, rectified, applied and saved
        state.PauseTiming();
        s->step(); // the frame after, which shows it again
        state.ResumeTiming();
    }
    if (!b->lastOutcome().saved)
        state.SkipWithError("the capture was not saved");
}
BENCHMARK(BM_CaptureFrame)->Unit(benchmark::kMillisecond);

// The part of the grab-to-file time that is the PNG encoding of the capture's picture.
void BM_EncodeCapturedPicture(benchmark::State& state) {
    brimvale::CaptureRunner* s = arRunner();
    if (!s || !s->brimvale()->lastTexture())
        return state.SkipWithError("no capture to encode");
    auto texture = s->brimvale()->lastTexture();
    size_t bytes = 0;
    for (auto _ : state)
        bytes = texture->encodeToPNG().size();
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeCapturedPicture)->Unit(benchmark::kMillisecond);

void BM_LoadOwnedTextures(benchmark::State& state) {
    const int threads = int(state.range(0));
    bv::LogCapture quiet;
    const std::string dir = benchDir() + "/owned";
    if (!std::filesystem::exists(dir + "/dino_19.png") && !bvbench::writeColorings(dir))
        return state.SkipWithError("cannot write the colorings");
    bv::Paths::setPrivateDir(dir);
    bv::Engine engine;
    bv::RenderConfig rc;
    rc.headless = true;
    rc.width = 320;
    rc.height = 200;
    auto render = bv::RenderSystem::create(rc);
    if (render)
        engine.addSubsystem(std::move(render)); // so the textures upload as in the world
    brimvale::ColoringLoader::setThreads(threads);
    std::vector<int> owned(20);
    for (int i = 0; i < 20; ++i)
        owned[size_t(i)] = i;
    for (auto _ : state) {
        std::vector<std::shared_ptr<bv::Texture2D>> textures;
        brimvale::ColoringLoader::load(owned, [&](int i, bv::Image&& img, std::vector<uint8_t>&&) {
            textures.push_back(brimvale::makeColoringTexture(i, std::move(img)));
        });
        if (textures.size() != 20)
            state.SkipWithError("not every coloring loaded");
    }
    brimvale::ColoringLoader::setThreads(0);
}
BENCHMARK(BM_LoadOwnedTextures)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The reading and decoding alone, without making the textures.
void BM_DecodeOwnedColorings(benchmark::State& state) {
    bv::LogCapture quiet;
    const std::string dir = benchDir() + "/owned";
    if (!std::filesystem::exists(dir + "/dino_19.png") && !bvbench::writeColorings(dir))
        return state.SkipWithError("cannot write the colorings");
    bv::Paths::setPrivateDir(dir);
    brimvale::ColoringLoader::setThreads(int(state.range(0)));
    std::vector<int> owned(20);
    for (int i = 0; i < 20; ++i)
        owned[size_t(i)] = i;
    for (auto _ : state) {
        int n =
            brimvale::ColoringLoader::load(owned, [](int, bv::Image&& img, std::vector<uint8_t>&&) {
                benchmark::DoNotOptimize(img.pixels.data());
            });
        if (n != 20)
            state.SkipWithError("not every coloring loaded");
    }
    brimvale::ColoringLoader::setThreads(0);
}
BENCHMARK(BM_DecodeOwnedColorings)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
