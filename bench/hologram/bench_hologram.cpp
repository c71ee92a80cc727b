// What a hologram frame costs against one ordinary view, with the headless renderer:
//   HologramFrame      the whole frame: four 512 x 512 views, the 1280 x 720 cross, the buttons
//   HologramFourViews  the four views alone (the cross's camera and the buttons switched off)
//   OneView            one 1280 x 720 view of the same dinosaur, as any other mode draws it
//   WorldFrame         a frame of the world scene with that dinosaur owned: an ordinary frame
// Each iteration is one engine frame followed by a wait for the renderer to finish it.
//
// Mesa's software renderer rasterises on worker threads unless LP_NUM_THREADS is 0; this program
// sets it to 0 (when it is not set already) so that the frame's whole cost is on the calling
// thread, and its CPU time is the cost on one core. Pin it for steady figures:
//   taskset -c 3 build/bench/hologram/bench_hologram
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "app/Runtime.h"
#include "app/frame/AppState.h"
#include "app/frame/PublicValue.h"
#include "app/hologram/HologramManager.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

namespace {

struct Run {
    std::unique_ptr<bv::Engine> engine;
    bv::RenderSystem* render = nullptr;

    Run() {
        setenv("LP_NUM_THREADS", "0", 0);
        auto dir = std::filesystem::temp_directory_path() /
                   ("bv_bench_hologram_" + std::to_string(::getpid()));
        bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
        bv::Paths::setPrivateDir(dir.string());
        bv::Prefs::open((dir / "prefs.sqlite").string());
        bv::Log::setEchoToStderr(false);
        brimvale::registerAllTypes();
        brimvale::loadDinoContent();
        brimvale::resetAppState();
        engine = std::make_unique<bv::Engine>();
        brimvale::installSubsystems(*engine, brimvale::Options{.headless = true});
        bv::SceneLoader::install();
        render = bv::RenderSystem::current();
    }

    bool open(const std::string& scene, int settleFrames) {
        if (!render)
            return false;
        brimvale::PublicValue::DinoNumber = 11;
        engine->scenes().loadScene(scene);
        for (int i = 0; i < settleFrames; ++i)
            engine->step();
        return engine->scenes().sceneByName(scene) != nullptr;
    }

    void frame() {
        engine->step();
        render->finish();
    }
};

Run& run() {
    static Run r;
    return r;
}

void setActive(const char* name, bool on) {
    if (bv::GameObject* g = bv::GameObject::find(name))
        g->setActive(on);
}

void measure(benchmark::State& state) {
    for (auto _ : state)
        run().frame();
    state.counters["draws"] = run().render->lastDrawCount();
}

void HologramFrame(benchmark::State& state) {
    if (!run().open("07_Hologram", 10)) {
        state.SkipWithError("no renderer or no hologram scene");
        return;
    }
    measure(state);
}

void HologramFourViews(benchmark::State& state) {
    if (!run().open("07_Hologram", 10)) {
        state.SkipWithError("no renderer or no hologram scene");
        return;
    }
    bv::Camera::main()->setEnabled(false);
    setActive("Canvas", false);
    measure(state);
}

void OneView(benchmark::State& state) {
    if (!run().open("07_Hologram", 10)) {
        state.SkipWithError("no renderer or no hologram scene");
        return;
    }
    // the front view's camera drawing to the whole screen instead of its texture
    for (bv::Camera* c : bv::Camera::all())
        c->setEnabled(false);
    setActive("Canvas", false);
    auto* front = bv::GameObject::find("Cameras/Camera - Front")->getComponent<bv::Camera>();
    front->targetTexture = nullptr;
    front->setEnabled(true);
    measure(state);
}

void WorldFrame(benchmark::State& state) {
    // the same dinosaur, owned, wandering the park
    brimvale::PublicValue::SetOnDinos(11, 1);
    if (!run().open("03_World", 120)) {
        state.SkipWithError("no renderer or no world scene");
        return;
    }
    measure(state);
}

} // namespace

BENCHMARK(HologramFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(HologramFourViews)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(OneView)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(WorldFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
