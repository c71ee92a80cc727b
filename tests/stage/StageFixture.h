#pragma once
// The stage scenes in a headless engine without pictures: fresh preferences and app state per
// test, real scene files, taps and joystick drags through the input system.

#include <cmath>
#include <memory>

#include "app/stage/GameManager.h"
#include "app/stage/TreasureChestEvent.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"
#include "tests/frame/FrameFixture.h"

namespace bvtest {

class StageFixture : public FrameFixture {
protected:
    std::unique_ptr<bv::Engine> engine;
    // the scenes' expected lines ("PublicDataLoad" is not open in most tests) stay off stderr
    bv::LogCapture quiet;

    void SetUp() override {
        FrameFixture::SetUp();
        engine = std::make_unique<bv::Engine>();
        bv::InputConfig input;
        input.devices = false;
        input.screenWidth = 1280;
        input.screenHeight = 720;
        engine->addSubsystem(std::make_unique<bv::InputSystem>(input));
        engine->addSubsystem(std::make_unique<bv::AudioSystem>(bv::AudioSystem::Output::Dummy));
        engine->addSubsystem(std::make_unique<bv::UISystem>());
        engine->addSubsystem(std::make_unique<bv::PhysicsSystem>());
        bv::SceneLoader::install();
    }
    void TearDown() override {
        engine.reset();
        FrameFixture::TearDown();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->step();
    }
    void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }
    bool open(const std::string& name) { return engine->scenes().sceneByName(name) != nullptr; }
    // Opens a scene the way the app does (replacing the others) and runs its start.
    void openScene(const std::string& name) {
        engine->scenes().loadScene(name);
        frames(3);
        ASSERT_TRUE(open(name)) << name;
    }
    void openStage(int stage) {
        brimvale::GameManager::SetStage = static_cast<brimvale::GameManager::Stage>(stage);
        openScene("05_GameTest");
    }
    // An object by path from a root of any open scene, shown or hidden.
    bv::GameObject* object(const std::string& path) {
        size_t slash = path.find('/');
        std::string root = path.substr(0, slash);
        for (bv::Scene* scene : engine->scenes().scenes())
            for (bv::GameObject* r : scene->rootObjects()) {
                if (r->name() != root)
                    continue;
                if (slash == std::string::npos)
                    return r;
                if (bv::Transform* t = r->transform().find(path.substr(slash + 1)))
                    return &t->gameObject();
            }
        return nullptr;
    }

    static bv::Vec2 centreOf(bv::GameObject* obj) {
        bv::Rect r = obj->getComponent<bv::UIRect>()->screenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // A finger down and up on an element, as a child taps it.
    void tap(bv::GameObject* obj) {
        ASSERT_NE(obj, nullptr);
        frames(1); // laid out as it is shown now
        bv::Vec2 at = centreOf(obj);
        bv::Input::injectTouchDown(0, at);
        frames(1);
        bv::Input::injectTouchUp(0);
        frames(1);
    }
    void tap(const std::string& path) { tap(object(path)); }

    // In an open stage: the finger on the joystick's ring pushes toward the nearest closed chest
    // until every chest is open. Seconds of play until the clear, or -1 past the limit.
    float steerToEveryChest(int stage, float limitSeconds) {
        auto* manager = object("Manager")->getComponent<brimvale::GameManager>();
        bv::GameObject* carrier = object("DinoDummy");
        bv::GameObject* ring = object("Canvas/Fixed Joystick");
        auto chests = object("Items/Items_" + std::string(1, char('A' + stage)))
                          ->getComponentsInChildren<brimvale::TreasureChestEvent>();
        bv::Rect r = ring->getComponent<bv::UIRect>()->screenRect();
        bv::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
        float radius = r.width / 2;
        bv::Input::injectTouchDown(0, centre);
        frames(1);
        int frame = 0;
        const int limit = static_cast<int>(limitSeconds * 60);
        while (!manager->cleared() && frame < limit) {
            brimvale::TreasureChestEvent* goal = nullptr;
            float best = 1e9f;
            for (auto* c : chests) {
                float d = bv::distance(c->transform().position(), carrier->transform().position());
                if (!c->isOpen() && d < best)
                    best = d, goal = c;
            }
            if (!goal)
                break;
            bv::Vec3 local =
                carrier->transform().inverseTransformPoint(goal->transform().position());
            bv::Vec2 push{-local.x, -local.z}; // the stick moves the carrier along (-H, 0, -V)
            float len = std::sqrt(push.x * push.x + push.y * push.y);
            if (len > 1e-4f)
                push = {push.x / len, push.y / len};
            bv::Input::injectTouchMove(0, centre + bv::Vec2{push.x * radius, push.y * radius});
            frames(1);
            ++frame;
        }
        bv::Input::injectTouchUp(0);
        frames(1);
        return manager->cleared() ? frame / 60.0f : -1;
    }
};

} // namespace bvtest
