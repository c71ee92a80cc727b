// PNG encode and decode of a coloured 2000x1351 page: libspng at several settings against
// libpng through OpenCV, in the same run. Counters: file size in bytes, and relative to libpng
// at zlib level 6.
#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/image/ImageCodec.h"

namespace {

constexpr int PageWidth = 2000;
constexpr int PageHeight = 1351;

// What the capture saves: a rectified camera picture of a crayon-coloured line-art page, so
// flat paper, black outlines, coloured regions with stroke texture, and sensor noise everywhere.
cv::Mat makeColouredPage(bool cameraNoise) {
    cv::Mat page(PageHeight, PageWidth, CV_8UC3, cv::Scalar(244, 247, 250));
    cv::RNG rng(20240611);
    const cv::Scalar crayons[] = {{40, 160, 60},  {30, 90, 210}, {200, 120, 40}, {60, 200, 230},
                                  {150, 60, 160}, {90, 90, 200}, {40, 200, 120}};

    // the dinosaur: body, neck, head, legs, tail, plates, plus a ground line and a sun
    std::vector<std::vector<cv::Point>> regions;
    auto ellipse = [&](cv::Point c, cv::Size axes, double angle) {
        std::vector<cv::Point> poly;
        cv::ellipse2Poly(c, axes, static_cast<int>(angle), 0, 360, 4, poly);
        regions.push_back(poly);
    };
    ellipse({1000, 720}, {430, 230}, 0); // body
    ellipse({1420, 470}, {90, 260}, 30); // neck
    ellipse({1560, 260}, {130, 80}, 10); // head
    ellipse({780, 980}, {60, 170}, 0);   // legs
    ellipse({1200, 980}, {60, 170}, 0);
    ellipse({900, 990}, {55, 160}, 5);
    ellipse({1300, 990}, {55, 160}, -5);
    regions.push_back({{600, 700}, {150, 980}, {110, 1010}, {620, 820}}); // tail
    for (int i = 0; i < 7; ++i) {
        int x = 700 + i * 90;
        regions.push_back({{x, 520}, {x + 45, 380 - (i % 3) * 30}, {x + 90, 520}});
    }
    ellipse({260, 230}, {120, 120}, 0); // sun

    for (size_t i = 0; i < regions.size(); ++i) {
        if (i == 5)
            continue; // one part left uncoloured, as children do
        cv::Mat mask = cv::Mat::zeros(page.size(), CV_8UC1);
        cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{regions[i]}, 255);
        cv::Mat fill(page.size(), CV_8UC3, crayons[i % std::size(crayons)]);
        // crayon strokes: diagonal bands of varying pressure
        for (int s = -PageHeight; s < PageWidth; s += 14) {
            double shade = rng.uniform(0.75, 1.1);
            cv::line(fill, {s, 0}, {s + PageHeight, PageHeight},
                     crayons[i % std::size(crayons)] * shade, 9);
        }
        fill.copyTo(page, mask);
    }
    for (auto& poly : regions)
        cv::polylines(page, std::vector<std::vector<cv::Point>>{poly}, true, {20, 20, 20}, 7,
                      cv::LINE_AA);
    cv::line(page, {60, 1180}, {1940, 1180}, {20, 20, 20}, 6, cv::LINE_AA);
    for (int i = 0; i < 40; ++i) { // scales and details on the body
        cv::Point c(rng.uniform(700, 1300), rng.uniform(600, 880));
        cv::circle(page, c, rng.uniform(10, 25), {20, 20, 20}, 3, cv::LINE_AA);
    }
    if (!cameraNoise)
        return page;
    cv::GaussianBlur(page, page, {3, 3}, 0.8); // the camera's softness
    cv::Mat noise(page.size(), CV_16SC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 2.5);
    cv::Mat noisy;
    page.convertTo(noisy, CV_16SC3);
    noisy += noise;
    noisy.convertTo(page, CV_8UC3);
    return page;
}

struct Page {
    cv::Mat bgra;   // for OpenCV
    bv::Image rgba; // for us
    size_t libpng6Bytes = 0;
};

Page makePage(bool cameraNoise) {
    Page made;
    cv::Mat bgr = makeColouredPage(cameraNoise);
    cv::cvtColor(bgr, made.bgra, cv::COLOR_BGR2BGRA);
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    made.rgba = bv::Image(PageWidth, PageHeight, 4);
    std::memcpy(made.rgba.pixels.data(), rgba.data, made.rgba.pixels.size());
    std::vector<uint8_t> file;
    cv::imencode(".png", made.bgra, file, {cv::IMWRITE_PNG_COMPRESSION, 6});
    made.libpng6Bytes = file.size();
    return made;
}

// The capture's file (camera noise) is what the settings are tuned for; the clean page (a
// printed page or a generated texture) checks that they are not a poor choice there.
enum class PageKind { Capture, Clean };

const Page& page(PageKind kind) {
    static Page capture = makePage(true);
    static Page clean = makePage(false);
    return kind == PageKind::Capture ? capture : clean;
}

void setSizeCounters(benchmark::State& state, const Page& p, size_t bytes) {
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["vs_libpng6"] = static_cast<double>(bytes) / p.libpng6Bytes;
}

void encodeSpng(benchmark::State& state, PageKind kind, bv::PngOptions options) {
    const Page& p = page(kind);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        if (!bv::encodePng(p.rgba, out, options))
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(out.data());
    }
    setSizeCounters(state, p, out.size());
}

void decodeSpng(benchmark::State& state, PageKind kind, bv::PngOptions options) {
    const Page& p = page(kind);
    std::vector<uint8_t> file;
    bv::encodePng(p.rgba, file, options);
    bv::Image image;
    for (auto _ : state) {
        if (!bv::decodeImage(file, image))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.pixels.data());
    }
    setSizeCounters(state, p, file.size());
}

// level < 0: OpenCV's own default parameters
std::vector<int> openCvParams(int level) {
    if (level < 0)
        return {};
    return {cv::IMWRITE_PNG_COMPRESSION, level};
}

void encodeOpenCv(benchmark::State& state, PageKind kind, int level) {
    const Page& p = page(kind);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        cv::imencode(".png", p.bgra, out, openCvParams(level));
        benchmark::DoNotOptimize(out.data());
    }
    setSizeCounters(state, p, out.size());
}

// level < 0: OpenCV's default; level 100: the file our default settings write
void decodeOpenCv(benchmark::State& state, PageKind kind, int level) {
    const Page& p = page(kind);
    std::vector<uint8_t> file;
    if (level == 100)
        bv::encodePng(p.rgba, file);
    else
        cv::imencode(".png", p.bgra, file, openCvParams(level));
    for (auto _ : state) {
        cv::Mat m = cv::imdecode(file, cv::IMREAD_UNCHANGED);
        benchmark::DoNotOptimize(m.data);
    }
    setSizeCounters(state, p, file.size());
}

const char* filterName(bv::PngFilter f) {
    switch (f) {
    case bv::PngFilter::None:
        return "none";
    case bv::PngFilter::Sub:
        return "sub";
    case bv::PngFilter::Up:
        return "up";
    case bv::PngFilter::Average:
        return "avg";
    case bv::PngFilter::Paeth:
        return "paeth";
    case bv::PngFilter::Adaptive:
        return "adaptive";
    }
    return "?";
}

const char* strategyName(bv::PngStrategy s) {
    switch (s) {
    case bv::PngStrategy::Default:
        return "default";
    case bv::PngStrategy::Filtered:
        return "filtered";
    case bv::PngStrategy::HuffmanOnly:
        return "huffman";
    case bv::PngStrategy::Rle:
        return "rle";
    case bv::PngStrategy::Fixed:
        return "fixed";
    }
    return "?";
}

std::string settingName(const bv::PngOptions& o) {
    return "level" + std::to_string(o.level) + "/" + strategyName(o.strategy) + "/" +
           filterName(o.filter);
}

const bool registered = [] {
    using bv::PngFilter;
    using bv::PngStrategy;
    const bv::PngOptions settings[] = {
        {6, PngStrategy::Default, PngFilter::Adaptive}, // what libpng does at level 6
        {1, PngStrategy::Default, PngFilter::None},
        {1, PngStrategy::Default, PngFilter::Sub},
        {1, PngStrategy::Default, PngFilter::Up},
        {1, PngStrategy::Default, PngFilter::Adaptive},
        {2, PngStrategy::Default, PngFilter::Sub},
        {2, PngStrategy::Default, PngFilter::Up},
        {2, PngStrategy::Default, PngFilter::Adaptive},
        {3, PngStrategy::Default, PngFilter::Adaptive},
        {1, PngStrategy::Rle, PngFilter::None},
        {1, PngStrategy::Rle, PngFilter::Sub},
        {1, PngStrategy::Rle, PngFilter::Up},
        {1, PngStrategy::Rle, PngFilter::Paeth},
        {1, PngStrategy::Rle, PngFilter::Adaptive},
        {1, PngStrategy::HuffmanOnly, PngFilter::Up},
    };
    for (PageKind kind : {PageKind::Capture, PageKind::Clean}) {
        std::string pageName = kind == PageKind::Capture ? "capture" : "clean";
        auto add = [&](const std::string& name, auto fn, auto arg) {
            benchmark::RegisterBenchmark((name + "/" + pageName).c_str(), fn, kind, arg)
                ->Unit(benchmark::kMillisecond);
        };
        for (const auto& s : settings)
            add("Encode/spng/" + settingName(s), encodeSpng, s);
        add("Encode/spng/default", encodeSpng, bv::PngOptions{});
        add("Encode/libpng/level6", encodeOpenCv, 6);
        add("Encode/libpng/opencv_default", encodeOpenCv, -1);
        for (const auto& s : settings)
            add("Decode/spng/" + settingName(s), decodeSpng, s);
        add("Decode/spng/default", decodeSpng, bv::PngOptions{});
        add("Decode/libpng/level6", decodeOpenCv, 6);
        add("Decode/libpng/opencv_default", decodeOpenCv, -1);
        add("Decode/libpng/our_default_file", decodeOpenCv, 100);
    }
    return true;
}();

} // namespace
