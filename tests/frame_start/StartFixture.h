#pragma once
// The app's start scenes in a headless engine, with a fresh bundle cache and private storage.

#include <chrono>
#include <functional>
#include <thread>

#include "engine/assets/SceneLoader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/net/AssetBundle.h"
#include "engine/net/Download.h"
#include "tests/frame/FrameFixture.h"
#include "tests/net/NetFixture.h"

namespace bvtest {

class StartFixture : public FrameFixture {
protected:
    std::unique_ptr<bv::Engine> engine;
    fs::path work = dir / "work";
    fs::path cache = work / "cache";

    void SetUp() override {
        FrameFixture::SetUp();
        fs::create_directories(work);
        bv::Paths::setCacheDir(cache.string());
        bv::AssetBundle::closeAll();
        bv::DownloadLimits limits;
        limits.stallSeconds = 1;
        bv::Download::setDefaults(limits);
        startEngine();
    }
    void TearDown() override {
        engine.reset();
        bv::AssetBundle::closeAll();
        bv::Paths::setCacheDir({});
        bv::Paths::setDataPath({});
        bv::Download::setDefaults({});
        FrameFixture::TearDown();
    }
    // A new run of the program: a new engine, nothing open.
    void startEngine() {
        engine.reset();
        engine = std::make_unique<bv::Engine>();
        brimvale::installSubsystems(*engine,
                                    brimvale::Options{.headless = true, .allowNoRender = true});
        bv::SceneLoader::install();
    }
    bool open(const std::string& name) const {
        return engine->scenes().sceneByName(name) != nullptr;
    }

    // Steps frames until pred holds; the frame count, or -1 after maxFrames. Fetches run on
    // threads in real time, so each frame leaves them a moment.
    int stepUntil(const std::function<bool()>& pred, int maxFrames = 3000) {
        for (int f = 1; f <= maxFrames; ++f) {
            engine->step();
            if (pred())
                return f;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return -1;
    }
};

} // namespace bvtest
