#pragma once
// The dinosaur world run in this process: the engine with input, audio (silent), interface,
// physics, navigation and, when asked and available, the headless renderer; the scene
// "03_World" opened with whatever the app state holds (owned dinosaurs, narration language).
// Tests and benchmarks drive the world through it.

#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace bv {
class Engine;
class GameObject;
} // namespace bv

namespace brimvale {

class NaviManager;
class WorldCamera;

struct WorldRunnerConfig {
    int width = 1280, height = 720;
    bool render = false;
    std::string scene = "03_World";
};

class WorldRunner {
public:
    explicit WorldRunner(WorldRunnerConfig config = {});
    ~WorldRunner();
    WorldRunner(const WorldRunner&) = delete;
    WorldRunner& operator=(const WorldRunner&) = delete;

    // False (after a log line) when the scene did not open, or a renderer was asked for and none
    // could be made.
    bool ok() const { return ok_; }
    bv::Engine& engine() { return *engine_; }
    void step(int frames = 1);
    void stepSeconds(float seconds);

    WorldCamera* camera() const;
    NaviManager* navi() const;
    // the dinosaur object of a dino index (active or not)
    bv::GameObject* dino(int index) const;
    // where a world point is on the screen (pixels, origin bottom-left)
    bv::Vec2 screenPoint(bv::Vec3 world) const;
    // a finger pressed and released at a screen point (two frames)
    void tap(bv::Vec2 screen);

private:
    WorldRunnerConfig config_;
    std::unique_ptr<bv::Engine> engine_;
    bool ok_ = false;
};

// Registers every engine and app type the world scene uses (once per process).
void registerWorldSceneTypes();

} // namespace brimvale
