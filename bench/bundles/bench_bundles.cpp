// Wall time from opening the bundle loader to the main menu, with the build's six bundles served
// from a loopback server: cold (empty cache) and cached. Includes the loader's three-second
// finishing bar, which the fixed frame time of a headless run plays as 180 quick frames; the
// Frame benchmark times those frames alone, against the same screen without the finish.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/Runtime.h"
#include "app/frame/AppState.h"
#include "app/frame/BundlesLoader.h"
#include "app/frame/StartCommands.h"
#include "bench/ProcessMemory.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/net/AssetBundle.h"

namespace fs = std::filesystem;

namespace {

struct Setup {
    fs::path dir = fs::temp_directory_path() / ("bv_bench_bundles_" + std::to_string(::getpid()));
    pid_t serverPid = -1;
    std::string url;
    Setup() {
        fs::remove_all(dir);
        bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
        bv::Paths::setPrivateDir((dir / "data").string());
        bv::Paths::setCacheDir((dir / "cache").string());
        bv::Prefs::open((dir / "data/prefs.sqlite").string());
        bv::Log::setEchoToStderr(false);
        brimvale::registerAllTypes();
        brimvale::loadDinoContent();
        // the server is a process of its own, so this one's memory is the program's alone
        int out[2];
        if (::pipe(out) != 0)
            return;
        serverPid = ::fork();
        if (serverPid == 0) {
            ::dup2(out[1], 1);
            ::execl(BRIMVALE_BINARY_DIR "/bench/bundles/bundle_server", "bundle_server",
                    BRIMVALE_BINARY_DIR "/bundles", "0", "300", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        char buf[128];
        ssize_t n = ::read(out[0], buf, sizeof buf - 1);
        ::close(out[0]);
        url = std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
        while (!url.empty() && (url.back() == '\n' || url.back() == '\r'))
            url.pop_back();
        brimvale::BundlesLoader::SetCommandLineLocations(url, brimvale::buildBundleVersion());
    }
    ~Setup() {
        if (serverPid > 0) {
            ::kill(serverPid, SIGTERM);
            ::waitpid(serverPid, nullptr, 0);
        }
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

std::unique_ptr<bv::Engine> newEngine() {
    auto e = std::make_unique<bv::Engine>();
    brimvale::installSubsystems(*e, brimvale::Options{.headless = true, .allowNoRender = true});
    bv::SceneLoader::install();
    return e;
}

// frames from the loader's opening to the main menu; fetchSeconds gets the wall time until the
// sixth bundle is open (the rest is the bar's three-second finish)
int runLoader(bv::Engine& e, double* fetchSeconds = nullptr, double* peakAtFetchEnd = nullptr) {
    auto t0 = std::chrono::steady_clock::now();
    bool fetched = false;
    e.scenes().loadScene("BundleLoader");
    for (int f = 1; f < 200000; ++f) {
        e.step();
        if (!fetched) {
            auto* g = bv::GameObject::find("BundlesLoader");
            if (g && g->getComponent<brimvale::BundlesLoader>()->isLastDone) {
                fetched = true;
                if (fetchSeconds)
                    *fetchSeconds =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0)
                            .count();
                if (peakAtFetchEnd)
                    *peakAtFetchEnd = bv::bench::processMemory().peakMB;
            }
        }
        if (e.scenes().sceneByName("01_Main"))
            return f;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
}

void BM_LoaderToMainMenu(benchmark::State& state) {
    const bool cached = state.range(0) != 0;
    if (setup().url.empty()) {
        state.SkipWithError("the bundle server did not start");
        return;
    }
    if (cached) {
        auto warm = newEngine();
        runLoader(*warm);
    }
    double fetchTotal = 0, peakBefore = 0, peakAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bv::AssetBundle::closeAll();
        if (!cached)
            fs::remove_all(setup().dir / "cache");
        brimvale::resetAppState();
        auto e = newEngine();
        state.ResumeTiming();
        double fetch = 0;
        if (peakBefore == 0)
            peakBefore = bv::bench::processMemory().peakMB;
        if (runLoader(*e, &fetch, peakAfter == 0 ? &peakAfter : nullptr) < 0)
            state.SkipWithError("the main menu did not open");
        fetchTotal += fetch;
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    std::uintmax_t bytes = 0;
    for (auto& f : fs::directory_iterator(BRIMVALE_BINARY_DIR "/bundles"))
        bytes += f.file_size();
    state.counters["bundle_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["fetch_s"] = fetchTotal / static_cast<double>(state.iterations());
    // the first run's peak resident memory before the loader and when its sixth bundle is open
    state.counters["rss_before_MB"] = peakBefore;
    state.counters["rss_fetched_MB"] = peakAfter;
}
BENCHMARK(BM_LoaderToMainMenu)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("cached")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// frames of the loader's screen after the sixth bundle: with the finish running (a waiting check
// more each frame) against the same screen with the loader switched off
void BM_Frame(benchmark::State& state) {
    const bool finishing = state.range(0) != 0;
    setup();
    for (auto _ : state) {
        state.PauseTiming();
        bv::AssetBundle::closeAll();
        auto e = newEngine();
        e->scenes().loadScene("BundleLoader");
        brimvale::BundlesLoader* loader = nullptr;
        while (!loader || !loader->isLastDone) {
            e->step();
            if (auto* g = bv::GameObject::find("BundlesLoader"))
                loader = g->getComponent<brimvale::BundlesLoader>();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!finishing) {
            loader->isLastDone = false;
            loader->stopAllRoutines();
        }
        state.ResumeTiming();
        for (int i = 0; i < 170; ++i)
            e->step();
        state.PauseTiming();
        state.counters["routines"] = static_cast<double>(e->routines().count());
        e.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 170);
}
BENCHMARK(BM_Frame)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("finishing")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

} // namespace
