// The capture's costs: the rectifying warp at 2000 x 1351 on one and two threads (OpenCV's
// alone, and the capture's whole cut-out), the whole frame of a capture in the headless AR
// scene at 1280 x 720 (against a frame without one: the difference is the grab to the saved
// file; counters split it, "read" including the wait for the frame's drawing), and loading 20
// owned colorings on two threads, with its pieces (decode, prepare on a worker, upload).
//
//   taskset -c 4,5 build/bench/capture/bench_capture --benchmark_min_time=1

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>
#include <utility>

#include "app/capture/Brimvale.h"
#include "app/capture/CaptureRunner.h"
#include "app/capture/ColoringLoader.h"
#include "app/capture/TextureManager.h"
#include "app/capture/TrueColors.h"
#include "app/frame/AppState.h"
#include "bench/capture/BenchColorings.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/image/Image.h"
#include "engine/image/ImageCodec.h"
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

// The capture's whole cut-out from an RGB grab (RGBA, upright, transform, warp into the kept
// picture) on 1 and 2 OpenCV threads; counters split it in milliseconds.
void BM_RectifyScreen(benchmark::State& state) {
    const int saved = cv::getNumThreads();
    cv::setNumThreads(int(state.range(0)));
    cv::Mat rgb(720, 1280, CV_8UC3);
    cv::randu(rgb, 0, 255);
    const std::array<float, 8> corners{330, 120, 980, 160, 250, 640, 1050, 600};
    brimvale::Brimvale capture;
    brimvale::Brimvale::Timings t, sum;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            capture.rectifyScreen(rgb.data, 1280, 720, corners, 2000, 1351, &t).pixels.data());
        sum.convert += t.convert, sum.warp += t.warp;
    }
    state.counters["convert"] = sum.convert / double(state.iterations());
    state.counters["warp"] = sum.warp / double(state.iterations());
    cv::setNumThreads(saved);
}
BENCHMARK(BM_RectifyScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// What copying the screen matrix for the warp's destination would cost each capture (a fresh
// matrix, as the warp then replaces it).
void BM_CloneScreen(benchmark::State& state) {
    cv::Mat screen(720, 1280, CV_8UC4);
    cv::randu(screen, 0, 255);
    for (auto _ : state) {
        cv::Mat copy = screen.clone();
        benchmark::DoNotOptimize(copy.data);
    }
}
BENCHMARK(BM_CloneScreen)->Unit(benchmark::kMillisecond);

// A captured picture (2000 x 1351 RGBA, a colored page under a warm lamp's cast) and its page's
// line art, for the color benchmarks.
void lampLitCapture(cv::Mat& picture, cv::Mat& lineArt) {
    const cv::Mat line = bv::artest::loadPages()[4];
    cv::Mat colored;
    cv::cvtColor(bv::artest::colorIn(line, 4, 40), colored, cv::COLOR_BGR2RGBA);
    cv::resize(colored, picture, {2000, 1351}, 0, 0, cv::INTER_LINEAR);
    picture.forEach<cv::Vec4b>(
        [](cv::Vec4b& p, const int*) { p[1] = uint8_t(p[1] * 0.85), p[2] = uint8_t(p[2] * 0.6); });
    cv::cvtColor(line, lineArt, cv::COLOR_BGR2GRAY);
}

// The true-color correction of one captured picture (2000 x 1351, a warm lamp's cast), on one or
// two threads.
void BM_TrueColors(benchmark::State& state) {
    cv::setNumThreads(int(state.range(0)));
    cv::Mat big, lineArt;
    lampLitCapture(big, lineArt);
    bv::Image picture(2000, 1351, 4);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(picture.pixels.data(), big.data, picture.pixels.size());
        state.ResumeTiming();
        brimvale::TrueColors::correct(picture, lineArt, 2000, 1351);
    }
    cv::setNumThreads(-1);
}
BENCHMARK(BM_TrueColors)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The saver's work on one captured picture (as BM_TrueColors), the disk left out: the light read
// off it, then its rows corrected as they are coded on Arg threads (Arg 0: corrected first on
// OpenCV's threads, then coded on one, as before the coder took the rows).
void BM_CorrectAndEncode(benchmark::State& state) {
    const int threads = int(state.range(0));
    cv::Mat big, lineArt;
    lampLitCapture(big, lineArt);
    bv::Image picture(2000, 1351, 4);
    std::vector<uint8_t> png;
    double measureMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(picture.pixels.data(), big.data, picture.pixels.size());
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        const auto fix = brimvale::TrueColors::measure(picture, lineArt, 2000, 1351);
        measureMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        bv::PngOptions options;
        if (threads == 0) {
            fix.correctAll(picture);
            bv::encodePng(std::as_const(picture), png, options);
        } else {
            options.threads = threads;
            bv::encodePng(picture, png, options,
                          [&fix](int y, uint8_t* row) { fix.correctRow(y, row); });
        }
    }
    state.counters["measure"] = measureMs / double(state.iterations());
    state.counters["bytes"] = double(png.size());
}
BENCHMARK(BM_CorrectAndEncode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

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
        cv::cvtColor(bv::artest::colorIn(bv::artest::loadPages()[6], 6, 40), page,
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

// The press's frame on the main thread: the capture control's Coloring() (owned and fed, stored
// in the preferences) and the frame it happens in, rendered without the dinosaur, grabbed, cut out
// and put on it at its end. The PNG and the file are done off the main thread; "grabToFile" is
// the time from the grab to the file complete under its name. Arguments: true colors on (1) or
// off (0); the frames after the press drawn as fast as they come (0), the headless run's way, or
// paced at 60 a second (1) as a display's vertical sync paces them, which leaves the saver the
// time the scene does not take.
void BM_CaptureFrame(benchmark::State& state) {
    brimvale::CaptureRunner* s = arRunner();
    if (!s)
        return state.SkipWithError("no headless AR scene");
    brimvale::TrueColors::setRawForRun(state.range(0) == 0);
    const bool paced = state.range(1) != 0;
    auto tick = std::chrono::steady_clock::now();
    auto step = [&] {
        if (paced) {
            tick += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(tick);
        }
        s->step();
    };
    bv::LogCapture quiet;
    brimvale::Brimvale* b = s->brimvale();
    brimvale::Brimvale::Timings sum;
    double press = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const int before = b->capturesFinished();
        b->Coloring();
        press += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                     .count();
        tick = std::chrono::steady_clock::now();
        s->step();
        state.PauseTiming();
        for (int i = 0; i < 200 && b->capturesFinished() == before; ++i)
            step(); // the frame after, which shows it again, and the file
        const auto& t = b->lastOutcome().timings;
        sum.read += t.read, sum.convert += t.convert, sum.warp += t.warp;
        sum.texture += t.texture, sum.apply += t.apply, sum.encode += t.encode;
        sum.write += t.write, sum.grabToFile += t.grabToFile, sum.correct += t.correct;
        state.ResumeTiming();
    }
    if (!b->lastOutcome().saved)
        state.SkipWithError("the capture was not saved");
    // milliseconds per capture of each piece of the grab to the file
    const double n = double(state.iterations());
    state.counters["press"] = press / n;
    state.counters["read"] = sum.read / n;
    state.counters["convert"] = sum.convert / n;
    state.counters["warp"] = sum.warp / n;
    state.counters["texture"] = sum.texture / n;
    state.counters["apply"] = sum.apply / n;
    state.counters["encode"] = sum.encode / n;
    state.counters["write"] = sum.write / n;
    state.counters["grabToFile"] = sum.grabToFile / n;
    state.counters["correct"] = sum.correct / n;
    brimvale::TrueColors::setRawForRun(false);
}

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

void BM_LoadOwnedTextures(benchmark::State& state) {
    const int threads = int(state.range(0));
    bv::LogCapture quiet;
    const std::string dir = benchDir() + "/owned";
    if (!std::filesystem::exists(dir + "/dino_19.png") && !bvbench::writeColorings(dir))
        return state.SkipWithError("cannot write the colorings");
    bv::Paths::setPrivateDir(dir);
    bv::Engine engine;
    if (!bvbench::addHeadlessRenderer(engine, 320, 200)) // so the textures upload as in the world
        return state.SkipWithError("no headless renderer");
    brimvale::ColoringLoader::setThreads(threads);
    std::vector<int> owned(20);
    for (int i = 0; i < 20; ++i)
        owned[size_t(i)] = i;
    for (auto _ : state) {
        std::vector<std::shared_ptr<bv::Texture2D>> textures;
        brimvale::ColoringLoader::loadTextures(
            owned, [&](int, std::shared_ptr<bv::Texture2D>&& tex, std::vector<uint8_t>&&) {
                brimvale::uploadColoringTexture(*tex);
                textures.push_back(std::move(tex));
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

// One loaded coloring's pieces: a decoded picture made into a texture on a worker (upright rows,
// mipmap levels), then its upload on the GL thread (the llvmpipe copy), with CPU levels or with
// the driver making them (Arg 0).
bv::Image decodedColoring() {
    const std::string dir = benchDir() + "/owned";
    if (!std::filesystem::exists(dir + "/dino_19.png") && !bvbench::writeColorings(dir))
        return {};
    bv::Image img;
    bv::loadImageFile(dir + "/dino_0.png", img);
    return img;
}

void BM_PrepareColoringTexture(benchmark::State& state) {
    bv::Image picture = decodedColoring();
    if (picture.empty())
        return state.SkipWithError("no coloring");
    for (auto _ : state) {
        state.PauseTiming();
        bv::Image copy = picture;
        state.ResumeTiming();
        auto tex = brimvale::prepareColoringTexture(0, std::move(copy));
        benchmark::DoNotOptimize(tex.get());
    }
}
BENCHMARK(BM_PrepareColoringTexture)->Unit(benchmark::kMillisecond);

void BM_UploadColoringTexture(benchmark::State& state) {
    bv::LogCapture quiet;
    bv::Image picture = decodedColoring();
    if (picture.empty())
        return state.SkipWithError("no coloring");
    bv::Engine engine;
    if (!bvbench::addHeadlessRenderer(engine, 320, 200))
        return state.SkipWithError("no headless renderer");
    const bool cpuLevels = state.range(0) != 0;
    std::vector<std::shared_ptr<bv::Texture2D>> kept; // the world keeps all twenty
    for (auto _ : state) {
        state.PauseTiming();
        auto tex = cpuLevels ? brimvale::prepareColoringTexture(0, bv::Image(picture))
                             : std::make_shared<bv::Texture2D>(1, 1);
        if (!cpuLevels)
            tex->fromImage(bv::Image(picture));
        if (kept.size() == 20)
            kept.clear();
        state.ResumeTiming();
        brimvale::uploadColoringTexture(*tex);
        kept.push_back(std::move(tex));
    }
}
BENCHMARK(BM_UploadColoringTexture)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Last: the AR scene keeps the one renderer a process may have until the end.
BENCHMARK(BM_TrackedFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureFrame)
    ->ArgNames({"colors", "paced"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeCapturedPicture)->Unit(benchmark::kMillisecond);

} // namespace
