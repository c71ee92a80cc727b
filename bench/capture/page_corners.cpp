// The page tracker's corners against the true ones on synthetic still photos, over field of view
// and tilt: the tracker alone, without the AR scene, so a change to the alignment can be tried in
// seconds (capture_accuracy measures the whole capture and is the figure that counts). The frames
// are the ones capture_accuracy makes.
//
//   page_corners [FRAMES_PER_CELL] [--rows h80,v80] [--tilts 50,60]
//
// Prints, per field of view and tilt, the median/p95 of the largest corner offset per frame in
// camera pixels, and the same carried into the 2000 x 1351 coloring (the offset of the true
// corners in the rectification the tracked corners give).

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "content/art/dinos/Species.h"
#include "engine/ar/PageTracker.h"
#include "tests/ar/ArFixture.h"
#include "tests/capture/support/CaptureAccuracy.h"

namespace {

double percentile(std::vector<double> v, double q) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const size_t i = size_t(at);
    const double f = at - double(i);
    return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, ',');)
        out.push_back(part);
    return out;
}

struct Row {
    const char* label;
    double horizontalFov;
};

} // namespace

// The benchmark's run: read the options, make the frames, track each, print the table.
int main(int argc, char** argv) {
    int frames = 12;
    std::vector<std::string> onlyRows, onlyTilts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            onlyRows = split(argv[++i]);
        else if (std::strcmp(argv[i], "--tilts") == 0 && i + 1 < argc)
            onlyTilts = split(argv[++i]);
        else
            frames = std::max(1, std::atoi(argv[i]));
    }
    const bv::artest::Book& book = bv::artest::book();
    const Row rows[] = {{"h40", 40}, {"h50", 50}, {"h60", 60}, {"h80", 80}, {"v80", 96.0}};
    const double tilts[] = {0, 10, 20, 30, 40, 50, 60, 70};
    const cv::Size size(640, 480);
    auto wanted = [](const std::vector<std::string>& only, const std::string& name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    struct Cell {
        std::vector<double> camera, coloring;
        int shown = 0;
    };
    std::vector<std::vector<Cell>> cells(std::size(rows), std::vector<Cell>(std::size(tilts)));
    cv::RNG rng(2024);
    int seed = 0;
    double ms = 0;
    int processed = 0;
    for (size_t r = 0; r < std::size(rows); ++r) {
        const double vfov = bvtest::verticalFov(rows[r].horizontalFov, size);
        for (size_t t = 0; t < std::size(tilts); ++t) {
            Cell& cell = cells[r][t];
            const bool measure =
                wanted(onlyRows, rows[r].label) && wanted(onlyTilts, std::to_string(int(tilts[t])));
            for (int f = 0; f < frames; ++f, ++seed) {
                // the same draws as capture_accuracy's, measured or not
                bvtest::CameraView view = bvtest::viewAtTilt(rng, tilts[t], vfov, size);
                if (!measure)
                    continue;
                const int page = seed % bv::art::SpeciesCount;
                cv::Mat colored, desk, bgr;
                cv::cvtColor(bv::artest::colorIn(book.pages[size_t(page)], 900 + seed, 40), colored,
                             cv::COLOR_BGR2RGB);
                cv::cvtColor(bv::artest::makeDesk(size, seed), desk, cv::COLOR_BGR2RGB);
                const bvtest::CameraPicture picture =
                    bvtest::photograph(colored, desk, view, uint64_t(seed) * 13 + 1, size);
                cv::cvtColor(picture.rgb, bgr, cv::COLOR_RGB2BGR);
                ++cell.shown;
                bv::TrackerSettings settings;
                bv::PageTracker tracker(book.recognizer, settings);
                std::vector<bv::TargetObservation> seen;
                for (int k = 0; k < 3; ++k) {
                    const auto start = std::chrono::steady_clock::now();
                    auto o = tracker.process(bgr, true, true);
                    if (k > 0) {
                        ms += std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
                        ++processed;
                    }
                    if (!o.empty())
                        seen = o;
                }
                if (seen.empty() || seen[0].target != page ||
                    seen[0].status == bv::TrackingStatus::Lost)
                    continue;
                const bv::PageCorners& c = seen[0].corners;
                cell.camera.push_back(bv::artest::cornerError(c, picture.corners));
                cell.coloring.push_back(bv::artest::coloringOffset(c, picture.corners));
            }
        }
    }
    auto table = [&](const char* title, auto pick) {
        std::printf("\n%s\n%-5s", title, "fov");
        for (double t : tilts)
            std::printf(" %11.0f", t);
        std::printf("\n");
        for (size_t r = 0; r < std::size(rows); ++r) {
            std::printf("%-5s", rows[r].label);
            for (size_t t = 0; t < std::size(tilts); ++t) {
                const std::vector<double>& v = pick(cells[r][t]);
                if (v.empty())
                    std::printf(" %11s", cells[r][t].shown ? "none" : "-");
                else
                    std::printf(" %5.2f/%5.2f", percentile(v, 0.5), percentile(v, 0.95));
            }
            std::printf("\n");
        }
    };
    table("tracker's corners, largest offset, median/p95 (camera px)",
          [](const Cell& c) -> const std::vector<double>& { return c.camera; });
    table("carried into the coloring, median/p95 (px of 2000 x 1351)",
          [](const Cell& c) -> const std::vector<double>& { return c.coloring; });
    // one line per measured cell, for comparing runs
    std::printf("\n");
    for (size_t r = 0; r < std::size(rows); ++r)
        for (size_t t = 0; t < std::size(tilts); ++t)
            if (!cells[r][t].coloring.empty())
                std::printf("cell %s/%-2.0f coloring %5.2f/%5.2f camera %4.2f/%4.2f found %zu/%d\n",
                            rows[r].label, tilts[t], percentile(cells[r][t].coloring, 0.5),
                            percentile(cells[r][t].coloring, 0.95),
                            percentile(cells[r][t].camera, 0.5),
                            percentile(cells[r][t].camera, 0.95), cells[r][t].coloring.size(),
                            cells[r][t].shown);
    std::printf("\ntracked still frames: %.2f ms each on average\n",
                processed ? ms / processed : 0.0);
    return 0;
}
