// One frame of an alphabet stage while the child steers: the stage's logic (movement, spinning
// coins and letters, gas leaks, effects), the physics step with its triggers, and the attractor
// holding the dinosaur and the falling coins. Stage Z, the fullest layout; no pictures drawn.
//   taskset -c 2 build/bench/stage/bench_stage

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/Runtime.h"
#include "app/frame/AppState.h"
#include "app/stage/GameManager.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"

namespace {

void StageFrame(benchmark::State& state) {
    bv::LogCapture quiet;
    auto dir = std::filesystem::temp_directory_path() / "bv_bench_stage";
    std::filesystem::remove_all(dir);
    bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
    bv::Paths::setPrivateDir(dir.string());
    bv::Prefs::open((dir / "prefs.sqlite").string());
    brimvale::resetAppState();
    brimvale::registerAllTypes();
    {
        bv::Engine engine;
        bv::InputConfig input;
        input.devices = false;
        engine.addSubsystem(std::make_unique<bv::InputSystem>(input));
        engine.addSubsystem(std::make_unique<bv::AudioSystem>(bv::AudioSystem::Output::Dummy));
        engine.addSubsystem(std::make_unique<bv::UISystem>());
        engine.addSubsystem(std::make_unique<bv::PhysicsSystem>());
        bv::SceneLoader::install();
        brimvale::GameManager::SetStage = brimvale::GameManager::Z;
        engine.scenes().loadScene("05_GameTest");
        for (int i = 0; i < 60; ++i)
            engine.step();
        // the finger pushes the stick up and a little right, and stays
        bv::Rect r =
            bv::GameObject::find("Canvas/Fixed Joystick")->getComponent<bv::UIRect>()->screenRect();
        bv::Vec2 c{r.x + r.width / 2, r.y + r.height / 2};
        bv::Input::injectTouchDown(0, c);
        engine.step();
        bv::Input::injectTouchMove(0, c + bv::Vec2{r.width * 0.2f, r.height * 0.5f});
        engine.step();
        for (auto _ : state)
            engine.step();
        bv::Input::injectTouchUp(0);
        engine.step();
    }
    bv::Prefs::close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(StageFrame)->Unit(benchmark::kMicrosecond);

} // namespace
