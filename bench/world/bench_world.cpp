// The dinosaur world with all 20 dinosaurs owned, each wearing a saved coloring.
//
//   taskset -c 3 build/bench/world/bench_world
//   build/bench/world/bench_world --benchmark_filter=Open    # peak_rss_MB of the openings alone
//
// BM_WorldFrame: one frame of the world without a renderer: input, the components (camera,
// navigation manager, the 20 wandering dinosaurs, markers), physics, the navigation crowd and the
// 20 animators; goal 3 ms or less on one core.
// BM_OpenWorld: opening "03_World" until its first frame is drawn by the headless renderer,
// the 20 colorings loaded onto the dinosaurs in that time too; goal 1.0 s or less (the loading
// scene's 1.5 s hides it). peak_rss_MB: the process's peak resident memory over the first
// opening and 60 frames of the park after it; goal 500 MB or less.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "app/frame/AppState.h"
#include "app/frame/PublicValue.h"
#include "app/world/NaviManager.h"
#include "app/world/WorldRunner.h"
#include "bench/ProcessMemory.h"
#include "bench/capture/BenchColorings.h"
#include "content/art/dinos/Species.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Texture2D.h"

namespace {

// Starts the peak over again from what is resident now (Linux: 5 in clear_refs), so the
// colorings this program writes for itself do not count as the world's.
void resetPeakRss() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// A private storage folder with 20 saved colorings, made once per run.
bool prepare() {
    static bool ok = [] {
        std::string dir = (std::filesystem::temp_directory_path() /
                           ("bv_bench_world_" + std::to_string(::getpid())))
                              .string();
        bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
        bv::Paths::setPrivateDir(dir);
        bv::Prefs::open(dir + "/prefs.sqlite");
        return bvbench::writeColorings(dir, bv::art::SpeciesCount);
    }();
    brimvale::resetAppState();
    brimvale::PublicValue::OnDinos.assign(bv::art::SpeciesCount, 1);
    brimvale::PublicValue::MultiNarration = 2;
    return ok;
}

void BM_WorldFrame(benchmark::State& state) {
    bv::LogCapture quiet;
    if (!prepare()) {
        state.SkipWithError("the colorings could not be written");
        return;
    }
    brimvale::WorldRunner world;
    if (!world.ok()) {
        state.SkipWithError("the world did not open");
        return;
    }
    // a child who has done the guided tour: the help lets the dinosaurs wander
    bv::Prefs::setInt("helpmode", 1);
    if (bv::GameObject* help = bv::GameObject::find("HelpManager"))
        bv::TypeRegistry::instance().invokeOn(*help, "HelpManager", "HelpStart");
    world.stepSeconds(3); // every dinosaur on its way
    for (auto _ : state)
        world.step();
    int shown = 0, walking = 0;
    for (int k = 0; k < bv::art::SpeciesCount; ++k)
        if (bv::GameObject* d = world.dino(k); d && d->activeInHierarchy()) {
            ++shown;
            walking += brimvale::dinoState(d) == 1 ? 1 : 0;
        }
    state.counters["shown"] = shown;
    state.counters["walking"] = walking;
}
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_OpenWorld(benchmark::State& state) {
    bv::LogCapture quiet;
    if (!prepare()) {
        state.SkipWithError("the colorings could not be written");
        return;
    }
    double firstPeakMb = 0;
    bv::Texture2D::trimFreedMemory();
    resetPeakRss();
    for (auto _ : state) {
        brimvale::WorldRunnerConfig config;
        config.render = true;
        brimvale::WorldRunner world(config); // opened at the end of its first frame
        if (!world.ok()) {
            state.SkipWithError("no headless renderer, or the world did not open");
            return;
        }
        world.step(); // the first frame of the world, drawn
        state.PauseTiming();
        world.step(3); // the colorings arrive the frame after the start
        // and some frames of the park with all twenty in their colorings
        world.step(60);
        if (firstPeakMb == 0)
            firstPeakMb = bv::bench::processMemory().peakMB;
        state.ResumeTiming();
    }
    // the process's peak over one opening, as a child's run has it; and over all five, which
    // adds what each new renderer leaves behind in the driver
    state.counters["peak_rss_MB"] = firstPeakMb;
    state.counters["peak_rss_all_MB"] = bv::bench::processMemory().peakMB;
}
BENCHMARK(BM_OpenWorld)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
