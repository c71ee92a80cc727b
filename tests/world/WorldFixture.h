#pragma once
// The real world scene, opened fresh for each test with the dinosaurs the test owns, a fresh
// private storage folder and app state.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "app/frame/AppState.h"
#include "app/frame/PublicValue.h"
#include "app/menu/HelpManager.h"
#include "app/world/Dino_AI.h"
#include "app/world/FollowTransform_grass.h"
#include "app/world/FollowTransform_meat.h"
#include "app/world/NaviManager.h"
#include "app/world/WorldCamera.h"
#include "app/world/WorldDistance.h"
#include "app/world/WorldRunner.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMeshAgent.h"

namespace bvtest {

class WorldScene : public ::testing::Test {
protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bv_world_" + std::to_string(::getpid()));
    std::unique_ptr<brimvale::WorldRunner> world;
    bv::LogCapture log;

    void SetUp() override {
        std::filesystem::remove_all(dir);
        bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
        bv::Paths::setPrivateDir(dir.string());
        bv::Prefs::open((dir / "prefs.sqlite").string());
        brimvale::resetAppState();
    }
    void TearDown() override {
        world.reset();
        bv::Prefs::close();
        std::filesystem::remove_all(dir);
    }

    // Opens the world owning `dinos`; the first frame (every start) has run when it returns.
    void open(std::initializer_list<int> dinos, int narration = 2) {
        for (int d : dinos)
            brimvale::PublicValue::OnDinos[size_t(d)] = 1;
        brimvale::PublicValue::MultiNarration = narration;
        world = std::make_unique<brimvale::WorldRunner>();
        ASSERT_TRUE(world->ok());
        world->step();
        // as the loading scene does once the world shows, for a child who has seen the tour
        bv::Prefs::setInt("helpmode", 1);
        if (bv::GameObject* help = bv::GameObject::find("HelpManager"))
            if (auto* manager = help->getComponent<brimvale::HelpManager>())
                manager->HelpStart();
        world->step();
    }

    brimvale::WorldCamera& cam() { return *world->camera(); }
    brimvale::NaviManager& navi() { return *world->navi(); }
    bv::GameObject& dino(int k) { return *world->dino(k); }
    bv::Transform& camera() { return bv::GameObject::find("Main Camera")->transform(); }
    float state(int k) { return brimvale::dinoState(&dino(k)); }
    bv::NavMeshAgent& agent(int k) { return *dino(k).getComponent<bv::NavMeshAgent>(); }
    bool active(const char* name) {
        bv::GameObject* o = bv::GameObject::find(name);
        return o && o->activeInHierarchy();
    }

    // the middle of a dinosaur's body on the screen
    bv::Vec2 onScreen(bv::GameObject& obj, float up = 0.25f) {
        return world->screenPoint(obj.transform().position() + bv::Vec3{0, up, 0});
    }
    // puts a dinosaur (and its agent) at a point of the ground, facing +z
    void place(int k, bv::Vec3 at) {
        agent(k).warp(at);
        world->step();
    }
    void choose(int k) { cam().SelectDinos(&dino(k), k); }

    void drag(int finger, bv::Vec2 from, bv::Vec2 step, int frames) {
        bv::Input::injectTouchDown(finger, from);
        world->step();
        for (int i = 1; i <= frames; ++i) {
            bv::Input::injectTouchMove(finger, from + step * float(i));
            world->step();
        }
        bv::Input::injectTouchUp(finger);
        world->step(2);
    }
    void pinch(float from, float to, int frames) {
        bv::Vec2 c{640, 360};
        bv::Input::injectTouchDown(0, c - bv::Vec2{from / 2, 0});
        bv::Input::injectTouchDown(1, c + bv::Vec2{from / 2, 0});
        world->step();
        for (int i = 1; i <= frames; ++i) {
            float d = from + (to - from) * float(i) / float(frames);
            bv::Input::injectTouchMove(0, c - bv::Vec2{d / 2, 0});
            bv::Input::injectTouchMove(1, c + bv::Vec2{d / 2, 0});
            world->step();
        }
        bv::Input::injectTouchUp(0);
        bv::Input::injectTouchUp(1);
        world->step(2);
    }
};

} // namespace bvtest
