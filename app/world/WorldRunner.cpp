/*
 * Builds an engine in the constructor, opens the configured scene in it and then lets the caller
 * advance frames, look up objects and press on the screen. The order is fixed: types first, then
 * subsystems, then the scene and one frame for it to open. Lookups search by object name on each
 * call and keep no pointer between calls.
 */
#include "app/world/WorldRunner.h"

#include "app/Runtime.h"
#include "app/world/NaviManager.h"
#include "app/world/WorldCamera.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UISystem.h"

namespace brimvale {

// The flag outlives the call, so a second runner in the same process skips the registration.
void registerWorldSceneTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    registerAllTypes();
}

// The parameter has been moved from once the body runs, so everything below reads config_ instead.
WorldRunner::WorldRunner(WorldRunnerConfig config) : config_(std::move(config)) {
    registerWorldSceneTypes();
    installScreenPointHook();
    engine_ = std::make_unique<bv::Engine>();
    bv::InputConfig ic;
    ic.devices = false;
    ic.screenWidth = config_.width;
    ic.screenHeight = config_.height;
    // The engine takes ownership; the plain pointer is kept only to attach the screen size source
    // further down.
    auto* input = engine_->addSubsystem(std::make_unique<bv::InputSystem>(ic));
    engine_->addSubsystem(std::make_unique<bv::AudioSystem>(bv::AudioSystem::Output::Dummy));
    engine_->addSubsystem(std::make_unique<bv::UISystem>());
    engine_->addSubsystem(std::make_unique<bv::PhysicsSystem>());
    engine_->addSubsystem(std::make_unique<bv::NavigationSystem>());
    if (config_.render) {
        bv::RenderConfig rc;
        rc.width = config_.width;
        rc.height = config_.height;
        rc.headless = true;
        auto render = bv::RenderSystem::create(rc);
        // Leaving here skips the scene, and ok_ keeps its initial false.
        if (!render) {
            bv::Log::info("world: no headless renderer could be made");
            return;
        }
        bv::RenderSystem* r = engine_->addSubsystem(std::move(render));
        // The captured pointer is to a renderer the engine owns, so the callback relies on that
        // subsystem staying in place.
        input->setScreenSizeSource([r](int& w, int& h) {
            w = r->width();
            h = r->height();
            return true;
        });
    }
    bv::SceneLoader::install();
    engine_->scenes().loadScene(config_.scene);
    engine_->step(); // the opening happens at the end of this frame
    if (!engine_->scenes().sceneByName(config_.scene)) {
        bv::Log::info("world: the scene " + config_.scene + " did not open");
        return;
    }
    ok_ = true;
}

// Defined here because destroying the unique_ptr needs the complete bv::Engine, which the header
// only declares.
WorldRunner::~WorldRunner() = default;

void WorldRunner::step(int frames) {
    for (int i = 0; i < frames; ++i)
        engine_->step();
}

void WorldRunner::stepSeconds(float seconds) {
    // Adding 0.5 before the cast rounds to the nearest frame: with a frame time of 0.03, 0.05 s
    // gives 2.17 and so 2 frames, while 0.01 s gives 0.83 and so none.
    int frames = int(seconds / engine_->config().frameTime + 0.5f);
    step(frames);
}

WorldCamera* WorldRunner::camera() const {
    bv::GameObject* cam = bv::GameObject::find("Main Camera");
    return cam ? cam->getComponent<WorldCamera>() : nullptr;
}

NaviManager* WorldRunner::navi() const {
    bv::GameObject* obj = bv::GameObject::find("NavigationManager");
    return obj ? obj->getComponent<NaviManager>() : nullptr;
}

bv::GameObject* WorldRunner::dino(int index) const {
    NaviManager* n = navi();
    // The tests run left to right, so the size is read only with a manager present and the cast
    // only sees an index in range.
    return n && index >= 0 && index < int(n->Dinos.size()) ? n->Dinos[size_t(index)] : nullptr;
}

bv::Vec2 WorldRunner::screenPoint(bv::Vec3 world) const {
    bv::GameObject* cam = bv::GameObject::find("Main Camera");
    auto* c = cam ? cam->getComponent<bv::Camera>() : nullptr;
    if (!c)
        return {};
    // Depth is dropped, so the result doesn't tell whether the point lies in front of the camera.
    bv::Vec3 s = c->worldToScreenPoint(world);
    return {s.x, s.y};
}

void WorldRunner::tap(bv::Vec2 screen) {
    bv::Input::injectTouchDown(0, screen);
    // A frame must run between press and release, so that the finger is seen down before it is
    // lifted.
    step();
    bv::Input::injectTouchUp(0);
    step();
}

} // namespace brimvale
