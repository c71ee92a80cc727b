// The AR scene's frame time on the main thread while it searches for a page and while it tracks
// one: the real scene at 1280 x 720, headless, with a 640 x 480 video as the live camera (30
// pictures a second, read on its own thread as a webcam is): three seconds of desk, then five of
// a colored page moved about, over and over. Frames are paced at 60 a second as a display's
// vertical sync paces them; each frame's time is the main thread's time inside it.
//
//   taskset -c 0,1 ar_frame_time [SECONDS]     (two cores, as the figures are meant)
//
// Prints the median, 95th and 99th percentile and the largest frame time, searching and
// tracking; how many frames after its picture each result arrived; and the trackers' own time.

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "app/capture/CaptureRunner.h"
#include "engine/ar/ArSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "tests/ar/support/SyntheticScene.h"
#include "tests/capture/support/CapturePictures.h"

namespace {

double percentile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

bool writeVideo(const std::string& path) {
    cv::VideoWriter writer(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, {640, 480});
    if (!writer.isOpened())
        return false;
    const cv::Mat desk = bv::artest::makeDesk({640, 480}, 21);
    cv::Mat deskRgb, page;
    cv::cvtColor(desk, deskRgb, cv::COLOR_BGR2RGB);
    cv::cvtColor(bv::artest::colorIn(bv::artest::loadPages()[5], 5, 40), page, cv::COLOR_BGR2RGB);
    for (int i = 0; i < 90; ++i)
        writer.write(desk);
    for (int i = 0; i < 150; ++i) {
        const double t = i / 150.0;
        bvtest::CameraView view;
        view.tiltDeg = 10 + 25 * t;
        view.tiltDirectionDeg = 30 + 90 * t;
        view.rollDeg = -10 + 20 * t;
        view.pageWidthShare = 0.6;
        view.offset = {-0.1 + 0.2 * t, 0.05 - 0.1 * t};
        view.fovDeg = 45;
        cv::Mat bgr;
        cv::cvtColor(bvtest::photograph(page, deskRgb, view, uint64_t(i)).rgb, bgr,
                     cv::COLOR_RGB2BGR);
        writer.write(bgr);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(2.0, std::atof(argv[1])) : 16.0;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bv_ar_frame_time_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string video = (dir / "camera.avi").string();
    if (!writeVideo(video)) {
        std::fprintf(stderr, "no video writer here\n");
        return 1;
    }
    bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
    bv::Paths::setPrivateDir(dir.string());
    bv::Prefs::open((dir / "prefs.sqlite").string());
    bv::LogCapture quiet;
    brimvale::CaptureRunnerConfig config;
    config.camera = video;
    brimvale::CaptureRunner runner(config);
    if (!runner.ok()) {
        std::fprintf(stderr, "no headless AR scene here\n");
        return 1;
    }
    bv::ArSystem* ar = runner.engine().subsystem<bv::ArSystem>();
    runner.step(30); // the scene settles

    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(16667);
    std::vector<double> searching, tracking, trackerSearch, trackerTrack, waitSearching,
        waitTracking;
    std::map<int, int> latency;
    long long results = ar->picturesProcessed();
    auto tick = Clock::now();
    const int frames = int(seconds * 60);
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        runner.step();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const bool tracked = ar->trackedTarget() != nullptr;
        (tracked ? tracking : searching).push_back(ms);
        (tracked ? waitTracking : waitSearching).push_back(ar->timing().waitedMs);
        if (ar->picturesProcessed() != results) {
            results = ar->picturesProcessed();
            const bv::ArSystem::Timing& t = ar->timing();
            if (tracked) // a search that found nothing has no pose to be late with
                ++latency[t.latencyFrames];
            (t.searched ? trackerSearch : trackerTrack).push_back(t.trackerMs);
        }
        tick += period;
        if (Clock::now() < tick)
            std::this_thread::sleep_until(tick);
        else
            tick = Clock::now(); // a late frame does not make the next ones hurry
    }
    std::printf(
        "AR scene 1280 x 720, camera 640 x 480 at 30/s, %d frames paced at 60/s, %d cores\n",
        frames, cores);
    std::printf("main-thread frame time, ms   frames  median    p95    p99    max\n");
    for (auto [name, v] : {std::pair{"searching", &searching}, std::pair{"tracking", &tracking}})
        std::printf("  %-26s %6zu %7.2f %6.2f %6.2f %6.2f\n", name, v->size(), percentile(*v, 0.5),
                    percentile(*v, 0.95), percentile(*v, 0.99),
                    v->empty() ? 0.0 : *std::max_element(v->begin(), v->end()));
    std::printf("trackers' time per picture, ms (worker thread): searches, pages followed\n");
    for (auto [name, v] :
         {std::pair{"searching", &trackerSearch}, std::pair{"tracking", &trackerTrack}})
        std::printf("  %-26s %6zu %7.2f %6.2f %6.2f %6.2f\n", name, v->size(), percentile(*v, 0.5),
                    percentile(*v, 0.95), percentile(*v, 0.99),
                    v->empty() ? 0.0 : *std::max_element(v->begin(), v->end()));
    std::printf("main thread's wait for a result, ms: searching p99 %.2f, tracking median %.2f "
                "p99 %.2f\n",
                percentile(waitSearching, 0.99), percentile(waitTracking, 0.5),
                percentile(waitTracking, 0.99));
    std::printf("frames from picture to the pose drawn with it:");
    for (auto [frames, count] : latency)
        std::printf("  %d: %d", frames, count);
    std::printf("\n");
    std::filesystem::remove_all(dir);
    return 0;
}
