// Where the saved coloring sits against the page, end to end: synthetic photos of colored pages
// from pinhole cameras of several fields of view the app is not told, shown to the AR scene's
// camera, recognised, captured through the capture control and saved; the saved corners are
// compared with the true rectification, and the AR camera's projection of the page target with
// the page's corners in the picture (where the dinosaur's feet stand).
//
//   capture_accuracy [FRAMES_PER_CELL] [--file] [--frames [--save DIR]] [--rows h40,v80]
//                    [--tilts 50,60]
//   capture_accuracy --photo OUT.png TILT HFOV [PAGE]   (one such photo, to look at or replay)
//
// Prints two tables, rows field of view, columns tilt: the median and 95th percentile of the
// largest corner offset per frame, in pixels of the 2000 x 1351 coloring, and the same for the
// feet in camera-picture pixels; then how many frames were recognised. --file also registers
// every saved file with the truth (slower); --frames prints each frame's corners, to look into
// the worst ones (--save writes each frame's picture there as ROW_TILT_FRAME.png).

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/capture/CaptureRunner.h"
#include "content/art/dinos/Species.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/image/Image.h"
#include "engine/image/ImageCodec.h"
#include "tests/ar/support/SyntheticScene.h"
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

bool savePicture(const std::string& path, const cv::Mat& rgb) {
    bv::Image out(rgb.cols, rgb.rows, 3);
    for (int y = 0; y < rgb.rows; ++y)
        std::memcpy(out.row(y), rgb.ptr(y), out.rowBytes());
    return bv::savePngFile(path, out);
}

struct Row {
    const char* label;
    double horizontalFov; // of the 640 x 480 picture
};

// One frame's corners: the saved coloring's offset (px of 2000 x 1351), the part the tracker's
// corners alone give, the tracker's error in camera px (dx,dy), the projection's against the
// tracker's, the coloring's px per camera px there, and how close the corner is to the
// picture's edge; then how dark the coloring is (mean gray of the colored page).
void printFrame(const char* row, double tilt, int f, int page, const bvtest::CameraView& view,
                const cv::Mat& colored, const bvtest::CameraPicture& picture,
                const bvtest::CaptureAccuracy& a) {
    if (!a.found || !a.saved) {
        std::printf("frame %s/%.0f #%d page %d: %s\n", row, tilt, f, page,
                    a.found ? "not saved" : "not found");
        return;
    }
    cv::Mat gray;
    cv::cvtColor(colored, gray, cv::COLOR_RGB2GRAY);
    std::printf(
        "frame %s/%.0f #%2d page %2d dir %3.0f roll %3.0f share %.2f gray %3.0f worst %5.2f "
        "%s\n",
        row, tilt, f, page, view.tiltDirectionDeg, view.rollDeg, view.pageWidthShare,
        cv::mean(gray)[0], a.coloringOffset, a.dino == page ? "" : "WRONG PAGE");
    const char* names[4] = {"TL", "TR", "BL", "BR"};
    for (size_t i = 0; i < 4; ++i) {
        const cv::Point2f c = picture.corners[i];
        const double edge = std::min({double(c.x), double(c.y), picture.rgb.cols - double(c.x),
                                      picture.rgb.rows - double(c.y)});
        std::printf("    %s coloring %5.2f tracker-only %5.2f | tracker %4.2f (%+5.2f,%+5.2f) "
                    "projection %4.2f | scale %5.1f edge %5.1f at (%.2f, %.2f)\n",
                    names[i], a.coloringAt[i], a.trackerColoringAt[i], a.trackerAt[i],
                    a.trackerError[i].x, a.trackerError[i].y, a.projectionAt[i], a.scaleAt[i], edge,
                    c.x, c.y);
    }
}

} // namespace

// The benchmark's run: read the options, make the frames, capture each, print the tables.
int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--photo") == 0) {
        const cv::Size size(640, 480);
        const int page = argc > 5 ? std::atoi(argv[5]) % bv::art::SpeciesCount : 5;
        cv::RNG rng(uint64_t(page) + 1);
        bvtest::CameraView view = bvtest::viewAtTilt(
            rng, std::atof(argv[3]), bvtest::verticalFov(std::atof(argv[4]), size), size);
        view.noise = 2;
        view.blur = 0.5;
        cv::Mat colored, desk;
        cv::cvtColor(bv::artest::colorIn(bv::artest::loadPages()[size_t(page)], 11, 40), colored,
                     cv::COLOR_BGR2RGB);
        cv::cvtColor(bv::artest::makeDesk(size, 3), desk, cv::COLOR_BGR2RGB);
        return savePicture(argv[2], bvtest::photograph(colored, desk, view, 5, size).rgb) ? 0 : 1;
    }
    int frames = 12;
    bool file = false, perFrame = false;
    std::string saveDir;
    std::vector<std::string> onlyRows, onlyTilts; // the cells measured; the others are skipped
    auto split = [](const char* list) {
        std::vector<std::string> out;
        std::string part;
        for (const char* c = list;; ++c) {
            if (*c == ',' || *c == 0) {
                out.push_back(part);
                part.clear();
                if (*c == 0)
                    break;
            } else {
                part += *c;
            }
        }
        return out;
    };
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--file") == 0)
            file = true;
        else if (std::strcmp(argv[i], "--frames") == 0)
            perFrame = true;
        else if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc)
            saveDir = argv[++i];
        else if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            onlyRows = split(argv[++i]);
        else if (std::strcmp(argv[i], "--tilts") == 0 && i + 1 < argc)
            onlyTilts = split(argv[++i]);
        else
            frames = std::max(1, std::atoi(argv[i]));
    }
    auto wanted = [](const std::vector<std::string>& only, const std::string& name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    const std::string dir = (std::filesystem::temp_directory_path() /
                             ("bv_capture_accuracy_" + std::to_string(::getpid())))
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
    const std::vector<cv::Mat> pages = bv::artest::loadPages();
    const Row rows[] = {{"h40", 40}, {"h50", 50}, {"h60", 60}, {"h80", 80}, {"v80", 96.0}};
    const double tilts[] = {0, 10, 20, 30, 40, 50, 60, 70};
    const cv::Size size(640, 480);

    struct Cell {
        std::vector<double> coloring, feet, file, fileCut, tracker, projection, fovError;
        int shown = 0;
    };
    std::vector<std::vector<Cell>> cells(std::size(rows), std::vector<Cell>(std::size(tilts)));
    cv::RNG rng(2024);
    int seed = 0;
    for (size_t r = 0; r < std::size(rows); ++r) {
        const double vfov = bvtest::verticalFov(rows[r].horizontalFov, size);
        for (size_t t = 0; t < std::size(tilts); ++t) {
            Cell& cell = cells[r][t];
            const bool measure =
                wanted(onlyRows, rows[r].label) && wanted(onlyTilts, std::to_string(int(tilts[t])));
            for (int f = 0; f < frames; ++f, ++seed) {
                // the same frames whichever cells are measured
                bvtest::CameraView view = bvtest::viewAtTilt(rng, tilts[t], vfov, size);
                if (!measure)
                    continue;
                const int page = seed % bv::art::SpeciesCount;
                cv::Mat colored, desk;
                cv::cvtColor(bv::artest::colorIn(pages[size_t(page)], 900 + seed, 40), colored,
                             cv::COLOR_BGR2RGB);
                cv::cvtColor(bv::artest::makeDesk(size, seed), desk, cv::COLOR_BGR2RGB);
                const bvtest::CameraPicture picture =
                    bvtest::photograph(colored, desk, view, uint64_t(seed) * 13 + 1, size);
                ++cell.shown;
                const bvtest::CaptureAccuracy a = bvtest::measureCapture(runner, picture, file);
                if (perFrame)
                    printFrame(rows[r].label, tilts[t], f, page, view, colored, picture, a);
                if (!saveDir.empty())
                    savePicture(saveDir + "/" + rows[r].label + "_" +
                                    std::to_string(int(tilts[t])) + "_" + std::to_string(f) +
                                    ".png",
                                picture.rgb);
                if (!a.found || !a.saved || a.dino != page)
                    continue;
                cell.coloring.push_back(a.coloringOffset);
                cell.feet.push_back(a.feetOffset);
                cell.tracker.push_back(a.trackerOffset);
                cell.projection.push_back(a.projectionOffset);
                cell.fovError.push_back(a.estimatedVerticalFovDeg - vfov);
                if (a.fileOffset >= 0)
                    cell.file.push_back(a.fileOffset);
                if (a.fileAgainstCut >= 0)
                    cell.fileCut.push_back(a.fileAgainstCut);
            }
        }
    }

    auto table = [&](const char* title, auto pick, bool withP95) {
        std::printf("\n%s\n%-5s", title, "fov");
        for (double t : tilts)
            std::printf(withP95 ? " %11.0f" : " %5.0f", t);
        std::printf("\n");
        for (size_t r = 0; r < std::size(rows); ++r) {
            std::printf("%-5s", rows[r].label);
            for (size_t t = 0; t < std::size(tilts); ++t) {
                const std::vector<double>& v = pick(cells[r][t]);
                if (v.empty())
                    std::printf(withP95 ? " %11s" : " %5s", "-");
                else if (withP95)
                    std::printf(" %5.1f/%5.1f", percentile(v, 0.5), percentile(v, 0.95));
                else
                    std::printf(" %5.1f", percentile(v, 0.5));
            }
            std::printf("\n");
        }
    };
    std::printf("%d frames per cell, 640 x 480 camera on a 1280 x 720 screen; rows: horizontal "
                "field of view (v80: 80 degrees vertical), columns: tilt in degrees\n",
                frames);
    table(
        "saved coloring, largest corner offset, median/p95 (px of 2000 x 1351)",
        [](const Cell& c) -> const std::vector<double>& { return c.coloring; }, true);
    table(
        "dinosaur's feet, projected page corners against the picture's, median/p95 (camera px)",
        [](const Cell& c) -> const std::vector<double>& { return c.feet; }, true);
    table(
        "  of which the tracker's corners against the true ones, median/p95 (camera px)",
        [](const Cell& c) -> const std::vector<double>& { return c.tracker; }, true);
    table(
        "  and the projection against the tracker's corners, median/p95 (camera px)",
        [](const Cell& c) -> const std::vector<double>& { return c.projection; }, true);
    table(
        "the field of view the AR camera took, against the true one, median/p95 (degrees)",
        [](const Cell& c) -> const std::vector<double>& { return c.fovError; }, true);
    if (file)
        table(
            "saved file registered with the truth, largest patch shift, median/p95 (px)",
            [](const Cell& c) -> const std::vector<double>& { return c.file; }, true);
    if (file)
        table(
            "  and against the picture cut out at the capture's own corners (px)",
            [](const Cell& c) -> const std::vector<double>& { return c.fileCut; }, true);
    std::printf("\nrecognised and captured / shown\n%-5s", "fov");
    for (double t : tilts)
        std::printf(" %5.0f", t);
    std::printf("\n");
    for (size_t r = 0; r < std::size(rows); ++r) {
        std::printf("%-5s", rows[r].label);
        for (size_t t = 0; t < std::size(tilts); ++t)
            std::printf(" %2zu/%-2d", cells[r][t].coloring.size(), cells[r][t].shown);
        std::printf("\n");
    }
    std::filesystem::remove_all(dir);
    return 0;
}
