// PNG encode and decode of a coloured 2000x1351 page, the capture's file: our writer with igzip
// and our reader over igzip's inflater, against libspng and libpng (through OpenCV) in the same
// run. Counters: file size in bytes, and relative to libpng at zlib level 6. One-core figures:
//   taskset -c 3 build/bench/image/bench_image --benchmark_filter=capture
//
// Our reader against libspng, which read every file before it (median of 5 on one core of a
// shared machine, so about 10 % either way; ms, file size against libpng level 6):
//   taskset -c 3 build/bench/image/bench_image --benchmark_filter='capture$' \
//     --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   step    path                                             ms     size
//   decode  our reader, default file (the default)           21.9   1.07
//   decode  libspng, default file (the default before)       59.1
//   decode  libpng, default file                             59.3
//   decode  our reader, igzip 1 None / Sub / Avg / Paeth     19.9 / 22.3 / 26.7 / 44.6
//   decode  libspng, igzip 1 Paeth                          124
//   decode  our reader, igzip 0 / 2 / 3, Up                  26.8 / 20.9 / 22.4
//   encode  igzip level 1, Up (the default)                  38.3   1.07
//   encode  igzip level 0, Up                                36.1   1.34
//   encode  igzip level 1, None                              33.6   1.17
//   encode  igzip level 2, Up                                38.8   1.06
//   encode  igzip level 3, Up                                36.0   1.06
//   encode  libpng level 6                                 1182     1.00
// The same minutes on the same core, the tree that still had its own literal-only coder and
// fast decoder (gone since): that decoder took 8.6 ms on its own literal-only file (0.97, coded
// in 15.0 ms) and 22.4 ms on an igzip file through libdeflate, so what is left is the cost of
// Huffman-coded data, not of the reader. Level 3 encodes the capture's page a little faster and
// smaller, but the clean page five times slower (16.7 ms against 3.4), so the default stays at
// level 1 with Up, which is also among the quickest files to read.
//
// The step before, when the own coders went (mean of 3, same kind of machine):
//   run     step    path                                   ms     size
//   before  encode  own literal coder (then the default)   19.4   0.97
//   before  encode  igzip level 1, Up                      46.1   1.07
//   before  encode  libpng level 6                       1321     1.00
//   before  decode  own fast decoder, literal file          9.8
//   before  decode  libspng, literal file                  49.4
//   before  decode  libpng, literal file                   49.6
//   after   encode  igzip level 1, Up (the default)        44.0   1.07
//   after   encode  libpng level 6                       1361     1.00
//   after   decode  libspng, igzip file (the default)      78.1
//   after   decode  libpng, igzip file                     83.6
#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/image/ImageCodec.h"
#include "engine/image/ImageDecoders.h"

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
    if (cameraNoise) {
        // the rectified picture is transparent black where the camera did not see the page
        const std::vector<cv::Point> uncovered = {{0, 900}, {0, PageHeight}, {420, PageHeight}};
        cv::fillPoly(made.bgra, std::vector<std::vector<cv::Point>>{uncovered},
                     cv::Scalar(0, 0, 0, 0));
    }
    cv::Mat rgba;
    cv::cvtColor(made.bgra, rgba, cv::COLOR_BGRA2RGBA);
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

void encodePng(benchmark::State& state, PageKind kind, bv::PngOptions options) {
    const Page& p = page(kind);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        if (!bv::encodePng(p.rgba, out, options))
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(out.data());
    }
    setSizeCounters(state, p, out.size());
}

enum class Decoder { Ours, Libspng, OpenCv };

void decodePng(benchmark::State& state, PageKind kind, bv::PngOptions written, Decoder decoder) {
    const Page& p = page(kind);
    std::vector<uint8_t> file;
    bv::encodePng(p.rgba, file, written);
    bv::Image image;
    for (auto _ : state) {
        bool ok = true;
        if (decoder == Decoder::Ours) {
            ok = bv::decodeImage(file, image);
        } else if (decoder == Decoder::Libspng) {
            std::string error;
            ok = bv::detail::decodePngSpng(file.data(), file.size(), image, error);
        } else {
            cv::Mat m = cv::imdecode(file, cv::IMREAD_UNCHANGED);
            ok = !m.empty();
            benchmark::DoNotOptimize(m.data);
        }
        if (!ok)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.pixels.data());
    }
    setSizeCounters(state, p, file.size());
}

void encodeOpenCv(benchmark::State& state, PageKind kind, int level) {
    const Page& p = page(kind);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        cv::imencode(".png", p.bgra, out, {cv::IMWRITE_PNG_COMPRESSION, level});
        benchmark::DoNotOptimize(out.data());
    }
    setSizeCounters(state, p, out.size());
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

const bool registered = [] {
    using bv::PngFilter;
    const PngFilter filters[] = {PngFilter::None,    PngFilter::Sub,   PngFilter::Up,
                                 PngFilter::Average, PngFilter::Paeth, PngFilter::Adaptive};
    for (PageKind kind : {PageKind::Capture, PageKind::Clean}) {
        std::string pageName = kind == PageKind::Capture ? "capture" : "clean";
        auto add = [&](const std::string& name, auto fn, auto... args) {
            benchmark::RegisterBenchmark((name + "/" + pageName).c_str(), fn, kind, args...)
                ->Unit(benchmark::kMillisecond);
        };
        add("Encode/default", encodePng, bv::PngOptions{});
        add("Encode/libpng/level6", encodeOpenCv, 6);
        for (int level = 0; level <= 3; ++level)
            for (PngFilter f : filters)
                add("Encode/igzip" + std::to_string(level) + "/" + filterName(f), encodePng,
                    bv::PngOptions{level, bv::PngStrategy::Default, f, bv::PngCompressor::Igzip});
        add("Decode/default_file", decodePng, bv::PngOptions{}, Decoder::Ours);
        add("Decode/libspng/default_file", decodePng, bv::PngOptions{}, Decoder::Libspng);
        add("Decode/libpng/default_file", decodePng, bv::PngOptions{}, Decoder::OpenCv);
        for (PngFilter f : filters)
            add(std::string("Decode/libspng/igzip1_") + filterName(f), decodePng,
                bv::PngOptions{1, bv::PngStrategy::Default, f, bv::PngCompressor::Igzip},
                Decoder::Libspng);
        for (int level = 0; level <= 3; ++level)
            for (PngFilter f : filters)
                add("Decode/igzip" + std::to_string(level) + "_" + filterName(f), decodePng,
                    bv::PngOptions{level, bv::PngStrategy::Default, f, bv::PngCompressor::Igzip},
                    Decoder::Ours);
    }
    return true;
}();

} // namespace
