#pragma once
// The real hologram scene run headless (with pictures when this machine can make them), with a
// fresh private storage folder and app state per test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "app/Runtime.h"
#include "app/frame/AppState.h"
#include "app/frame/PublicValue.h"
#include "app/hologram/HologramAudio.h"
#include "app/hologram/HologramManager.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/input/Input.h"

namespace bvtest {

class HologramFixture : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("bv_hologram_" + std::to_string(::getpid()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<bv::Engine> engine;
    // a small screen unless a test looks at the picture: software rendering is the slow part
    int screenWidth = 320, screenHeight = 180;

    void SetUp() override {
        std::filesystem::remove_all(dir);
        bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
        bv::Paths::setPrivateDir(dir.string());
        bv::Prefs::open((dir / "prefs.sqlite").string());
        brimvale::resetAppState();
        static bool registered = false;
        if (!registered) {
            brimvale::registerAllTypes();
            brimvale::loadDinoContent();
            registered = true;
        }
        engine = std::make_unique<bv::Engine>();
        brimvale::installSubsystems(*engine, brimvale::Options{.headless = true,
                                                               .width = screenWidth,
                                                               .height = screenHeight,
                                                               .allowNoRender = true});
        bv::SceneLoader::install();
    }
    void TearDown() override {
        engine.reset();
        bv::Prefs::close();
        std::filesystem::remove_all(dir);
    }

    // Opens "07_Hologram" for dinosaur `dino` in narration language `narration`.
    brimvale::HologramManager* open(int dino, int narration = 2) {
        brimvale::PublicValue::DinoNumber = dino;
        brimvale::PublicValue::MultiNarration = narration;
        engine->scenes().loadScene("07_Hologram");
        engine
            ->step(); // the scene opens at the end of this frame, its components start in the next
        engine->step();
        bv::GameObject* g = bv::GameObject::find("HologramManager");
        return g ? g->getComponent<brimvale::HologramManager>() : nullptr;
    }
    brimvale::HologramAudio* audio() {
        bv::GameObject* g = bv::GameObject::find("Narration");
        return g ? g->getComponent<brimvale::HologramAudio>() : nullptr;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->step();
    }
};

} // namespace bvtest
