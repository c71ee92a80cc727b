// Wall time from opening the bundle loader to the main menu, with the build's six bundles served
// from a loopback server: cold (empty cache) and cached. Includes the loader's three-second
// finishing bar, which the fixed frame time of a headless run plays as 180 quick frames; the
// Finish benchmark times those frames alone, against as many frames of an idle scene.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "app/Runtime.h"
#include "app/frame/AppState.h"
#include "app/frame/BundlesLoader.h"
#include "app/frame/StartCommands.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/net/AssetBundle.h"
#include "tests/net/BundleServer.h"

namespace fs = std::filesystem;

namespace {

struct Setup {
    fs::path dir = fs::temp_directory_path() / ("bv_bench_bundles_" + std::to_string(::getpid()));
    std::unique_ptr<bvtest::BundleServer> server;
    Setup() {
        fs::remove_all(dir);
        bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
        bv::Paths::setPrivateDir((dir / "data").string());
        bv::Paths::setCacheDir((dir / "cache").string());
        bv::Prefs::open((dir / "data/prefs.sqlite").string());
        bv::Log::setEchoToStderr(false);
        brimvale::registerAllTypes();
        brimvale::loadDinoContent();
        server = std::make_unique<bvtest::BundleServer>(BRIMVALE_BINARY_DIR "/bundles");
        brimvale::BundlesLoader::SetCommandLineLocations(server->url(), brimvale::buildBundleVersion());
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

// frames from the loader's opening to the main menu
int runLoader(bv::Engine& e) {
    e.scenes().loadScene("BundleLoader");
    for (int f = 1; f < 200000; ++f) {
        e.step();
        if (e.scenes().sceneByName("01_Main")) return f;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
}

void BM_LoaderToMainMenu(benchmark::State& state) {
    const bool cached = state.range(0) != 0;
    setup();
    if (cached) {
        auto warm = newEngine();
        runLoader(*warm);
    }
    for (auto _ : state) {
        state.PauseTiming();
        bv::AssetBundle::closeAll();
        if (!cached) fs::remove_all(setup().dir / "cache");
        brimvale::resetAppState();
        auto e = newEngine();
        state.ResumeTiming();
        if (runLoader(*e) < 0) state.SkipWithError("the main menu did not open");
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    std::uintmax_t bytes = 0;
    for (auto& f : fs::directory_iterator(BRIMVALE_BINARY_DIR "/bundles")) bytes += f.file_size();
    state.counters["bundle_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_LoaderToMainMenu)->Arg(0)->Arg(1)->ArgName("cached")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// one frame of the finish (a waiting check more each frame) against a frame of an idle scene
void BM_Frame(benchmark::State& state) {
    const bool finishing = state.range(0) != 0;
    setup();
    for (auto _ : state) {
        state.PauseTiming();
        bv::AssetBundle::closeAll();
        auto e = newEngine();
        if (finishing) {
            e->scenes().loadScene("BundleLoader");
            while (true) {
                e->step();
                auto* g = bv::GameObject::find("BundlesLoader");
                if (g && g->getComponent<brimvale::BundlesLoader>()->isLastDone) break;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        } else {
            e->scenes().createScene("Idle");
            e->step();
        }
        state.ResumeTiming();
        for (int i = 0; i < 170; ++i) e->step();
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 170);
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->ArgName("finishing")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
