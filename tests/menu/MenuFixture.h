#pragma once
// The app's real scenes from the start scene on, headless, with a fresh data folder per test.

#include <memory>
#include <string>

#include "app/Runtime.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/VideoPlayer.h"
#include "tests/frame/FrameFixture.h"

namespace bvtest {

class MenuFixture : public FrameFixture {
protected:
    std::unique_ptr<bv::Engine> engine;
    bv::LogCapture logs; // the menu logs that its tutorial file is missing in trees without one

    void SetUp() override {
        FrameFixture::SetUp();
        engine = std::make_unique<bv::Engine>();
        brimvale::installSubsystems(*engine,
                                    brimvale::Options{.headless = true, .allowNoRender = true});
        bv::SceneLoader::install();
    }
    void TearDown() override {
        engine.reset();
        FrameFixture::TearDown();
    }
    bool isOpen(const std::string& name) { return engine->scenes().sceneByName(name) != nullptr; }
    // Runs frames until the scene is open; false after `limit` frames.
    bool runUntilOpen(const std::string& name, int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            if (isOpen(name))
                return true;
            engine->step();
        }
        return isOpen(name);
    }
    // From the start scene to the menu, as a launch does.
    // (a touch then ends the tutorial, unless the test watches it)
    bool launchToMenu(bool endTutorial = true) {
        engine->scenes().loadScene("00_Init");
        if (!runUntilOpen("00_Init") || !runUntilOpen("01_Main"))
            return false;
        engine->step();
        if (endTutorial)
            bv::VideoPlayer::cancelAllByTouch();
        return true;
    }
    template <class T> T* find(const std::string& path) {
        bv::GameObject* g = bv::GameObject::find(path);
        return g ? g->getComponent<T>() : nullptr;
    }
};

} // namespace bvtest
