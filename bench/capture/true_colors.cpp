// True colors, measured end to end: colored pages photographed under warm lamp light, cool
// daylight and a dim greenish room, each at full and at low exposure, captured in the AR scene
// with the camera's colors and with true colors, and the saved colorings compared with the
// pages' true colors: CIEDE2000 over the unpainted paper and over the painted regions.
//
//   true_colors [PAGES_PER_LIGHT]
//
// Prints per light the median (and 90th percentile) over the pages of each page's median error,
// before (raw) and after (true colors).

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "app/capture/CaptureRunner.h"
#include "content/art/dinos/Species.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "tests/ar/support/SyntheticScene.h"
#include "tests/capture/support/TrueColorScene.h"

namespace {

double pick(std::vector<double> v, double q) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[size_t(q * double(v.size() - 1) + 0.5)];
}

} // namespace

int main(int argc, char** argv) {
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("bv_true_colors_" + std::to_string(::getpid())))
            .string();
    bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
    bv::Paths::setPrivateDir(dir);
    bv::Prefs::open(dir + "/prefs.sqlite");
    bv::LogCapture quiet;
    brimvale::CaptureRunner runner;
    if (!runner.ok()) {
        std::fprintf(stderr, "no headless AR scene here\n");
        return 1;
    }
    const std::vector<cv::Mat> lineArt = bv::artest::loadPages();
    const bvtest::Light lights[] = {
        {"warm lamp", {1.0, 0.70, 0.38}, 1.0}, {"warm lamp, dark", {1.0, 0.70, 0.38}, 0.4},
        {"daylight", {0.78, 0.90, 1.0}, 1.0},  {"daylight, dark", {0.78, 0.90, 1.0}, 0.4},
        {"dim room", {0.85, 1.0, 0.70}, 0.7},  {"dim room, dark", {0.85, 1.0, 0.70}, 0.25},
    };
    std::printf("CIEDE2000 against the page's true colors, %d pages per light; per light the "
                "median over pages (p90 in brackets)\n",
                pages);
    std::printf("%-16s %6s | %-15s %-15s | %-15s %-15s\n", "light", "pages", "paper raw",
                "paper true", "painted raw", "painted true");
    std::vector<double> allPaper, allPaint;
    for (const bvtest::Light& light : lights) {
        std::vector<double> paperRaw, paperTrue, paintRaw, paintTrue;
        for (int i = 0; i < pages; ++i) {
            const int page = (i * 7 + 3) % bv::art::SpeciesCount;
            cv::Mat colored, desk;
            cv::cvtColor(bv::artest::colorIn(lineArt[size_t(page)], 300 + i, 40), colored,
                         cv::COLOR_BGR2RGB);
            cv::cvtColor(bv::artest::makeDesk({640, 480}, 40 + i), desk, cv::COLOR_BGR2RGB);
            const bvtest::LightResult r =
                bvtest::captureUnderLight(runner, colored, desk, light, uint64_t(77 + i));
            if (!r.captured)
                continue;
            paperRaw.push_back(r.raw.paper);
            paperTrue.push_back(r.corrected.paper);
            paintRaw.push_back(r.raw.painted);
            paintTrue.push_back(r.corrected.painted);
            allPaper.push_back(r.corrected.paper);
            allPaint.push_back(r.corrected.painted);
        }
        auto cell = [](const std::vector<double>& v) {
            static char buf[4][32];
            static int k = 0;
            char* b = buf[k++ % 4];
            std::snprintf(b, 32, "%5.1f (%5.1f)", pick(v, 0.5), pick(v, 0.9));
            return b;
        };
        std::printf("%-16s %3zu/%-2d | %-15s %-15s | %-15s %-15s\n", light.name, paperRaw.size(),
                    pages, cell(paperRaw), cell(paperTrue), cell(paintRaw), cell(paintTrue));
    }
    std::printf("all lights, true colors: paper median %.1f, painted median %.1f\n",
                pick(allPaper, 0.5), pick(allPaint, 0.5));
    std::filesystem::remove_all(dir);
    return 0;
}
