#pragma once
// The real hologram scene run headless (with pictures when this machine can make them), with a
// fresh private storage folder and app state per test.

#include <memory>

#include "app/Runtime.h"
#include "app/frame/PublicValue.h"
#include "app/hologram/HologramAudio.h"
#include "app/hologram/HologramManager.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "tests/frame/FrameFixture.h"

namespace bvtest {

class HologramFixture : public FrameFixture {
protected:
    std::unique_ptr<bv::Engine> engine;
    // a small screen unless a test looks at the picture: software rendering is the slow part
    int screenWidth = 320, screenHeight = 180;

    void SetUp() override {
        FrameFixture::SetUp();
        engine = std::make_unique<bv::Engine>();
        brimvale::installSubsystems(*engine, brimvale::Options{.headless = true,
                                                               .width = screenWidth,
                                                               .height = screenHeight,
                                                               .allowNoRender = true});
        bv::SceneLoader::install();
    }
    void TearDown() override {
        engine.reset();
        FrameFixture::TearDown();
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
