/*
 * Checks what the start-up loader restores, chooses and stores, and how the back key quits the
 * app. startRun imitates one launch: it rebuilds the engine and the process-wide state but leaves
 * the preference store alone, so calling it twice in a test shows what survives a restart. The
 * clock and the device language are set by hand, which makes the stored times and language numbers
 * predictable.
 */
#include <gtest/gtest.h>

#include "app/frame/DinoStates.h"
#include "app/frame/PublicDataLoad.h"
#include "app/frame/PublicValue.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "tests/frame/FrameFixture.h"

using namespace brimvale;

namespace {

class StartupTest : public bvtest::FrameFixture {
protected:
    std::unique_ptr<bv::Engine> engine;
    PublicDataLoad* loader = nullptr;
    bv::AudioSource* source = nullptr;

    // one run of the app: a fresh process-wide state, the loader started on the same store
    void startRun(const char* device = "English") {
        loader = nullptr;
        // The old engine is dropped before the state it used is reset. Its loader and audio source
        // die with it, and both pointers are set again below.
        engine.reset();
        resetAppState();
        bv::Platform::setDeviceLanguage(device);
        engine = std::make_unique<bv::Engine>();
        installSubsystems(*engine, Options{.headless = true, .allowNoRender = true});
        engine->scenes().createScene("00_Init");
        bv::GameObject* obj = bv::GameObject::create("PublicDataLoad");
        source = obj->addComponent<bv::AudioSource>();
        loader = obj->addComponent<PublicDataLoad>();
        // Two silent clips, each 16000 samples at 8000 Hz, or two seconds. They are assigned
        // before the first step, so the loader has its music when the frame runs.
        loader->bgm = {
            bv::AudioClip::fromSamples("BGM_Main", 8000, 1, std::vector<float>(16000, 0.0f)),
            bv::AudioClip::fromSamples("BGM_Stage", 8000, 1, std::vector<float>(16000, 0.0f))};
        engine->step();
    }
    void TearDown() override {
        engine.reset();
        FrameFixture::TearDown();
    }
};

} // namespace

TEST_F(StartupTest, FirstRunDefaults) {
    std::time_t now = 1798000000;
    setNowOverride(now);
    startRun("Japanese");
    EXPECT_TRUE(PublicValue::isFirstMain);
    EXPECT_TRUE(PublicValue::soundCheck);
    EXPECT_EQ(bv::Prefs::getInt("BGM", 0), 1);
    EXPECT_TRUE(source->isPlaying()) << "the general music starts";
    EXPECT_EQ(source->clip()->name(), "BGM_Main");
    EXPECT_EQ(PublicValue::MultiText, 5);
    EXPECT_EQ(PublicValue::MultiNarration, 4);
    // The fallback -1 differs from the expected value, so a key that was never written fails the
    // check.
    EXPECT_EQ(bv::Prefs::getInt("TextNum", -1), 5);
    EXPECT_EQ(bv::Prefs::getInt("NarrationNum", -1), 4);
    // With no earlier run stored, LastTime is set 25 hours (90000 s) back, while the store
    // receives the present time for the next run.
    EXPECT_EQ(PublicValue::LastTime, formatDateTime(now - 25 * 3600));
    EXPECT_EQ(bv::Prefs::getString("LastTime"), formatDateTime(now));
    EXPECT_EQ(bv::Prefs::getInt("Version", -1), 0);
    // The dino lists are not written by a first run, only by a later change to them.
    EXPECT_FALSE(bv::Prefs::hasKey("OnDinos"));
    EXPECT_FALSE(bv::Prefs::hasKey("DinoHunger"));
    EXPECT_EQ(loader->gameObject().scene(), engine->scenes().persistentScene())
        << "the loader survives scene openings";
}

TEST_F(StartupTest, StoredSettingsWinOnTheNextRun) {
    std::time_t first = 1798000000;
    setNowOverride(first);
    startRun("Korean");
    // Music off is stored as 2 and music on as 1, as the BGM checks show.
    PublicValue::SetBGMCheck(false);
    PublicValue::SetOnDinos(3, 1);
    DinoStates::SetDinoHunger(3, 100);
    PublicValue::SetMultiText(9);

    setNowOverride(first + 600);
    // French alone would give caption 0 and narration 0, so the 9 and 1 found below can only come
    // from the store.
    startRun("French");
    EXPECT_FALSE(PublicValue::soundCheck) << "music off persists";
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(bv::Prefs::getInt("BGM", 0), 2);
    EXPECT_EQ(PublicValue::GetOnDinos(3), 1);
    EXPECT_EQ(DinoStates::GetDinoHunger(3), 100);
    EXPECT_EQ(PublicValue::MultiText, 9);
    EXPECT_EQ(PublicValue::MultiNarration, 1) << "stored from the first run's Korean device";
    // The second run shows the time stored by the first and then replaces it with its own, 600 s
    // later.
    EXPECT_EQ(PublicValue::LastTime, formatDateTime(first));
    EXPECT_EQ(bv::Prefs::getString("LastTime"), formatDateTime(first + 600));
}

TEST_F(StartupTest, UnknownMusicSettingChangesNothing) {
    // 5 is neither on (1) nor off (2): no music starts and the stored value is left as it is.
    bv::Prefs::setInt("BGM", 5);
    startRun();
    EXPECT_FALSE(PublicValue::soundCheck);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(bv::Prefs::getInt("BGM", 0), 5);
}

TEST_F(StartupTest, BackKeyQuitsOnSecondReleaseWithinThreeSeconds) {
    startRun();
    bv::Input::injectKeyPress("Escape");
    // Three frames let the injected key go through; the first press only sets isExit.
    engine->run(3);
    EXPECT_TRUE(loader->isExit);
    EXPECT_FALSE(engine->quitRequested());
    engine->run(60); // one second
    // About 1.1 s after the first press, so isExit is still set and this one quits.
    bv::Input::injectKeyPress("Escape");
    engine->run(3);
    EXPECT_TRUE(engine->quitRequested());
}

TEST_F(StartupTest, BackKeyAfterThreeSecondsOnlyArmsAgain) {
    startRun();
    bv::Input::injectKeyPress("Escape");
    engine->run(3);
    engine->run(200); // more than 3 seconds
    // 200 frames are 3.33 s, so the first press has lapsed and the next one counts as a first
    // press again.
    EXPECT_FALSE(loader->isExit);
    bv::Input::injectKeyPress("Escape");
    engine->run(3);
    EXPECT_FALSE(engine->quitRequested());
    EXPECT_TRUE(loader->isExit);
}
