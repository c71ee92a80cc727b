// The hologram's narration: the clips of the narration language, the tilt rule, and the desktop
// control that turns the device over.
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/ui/Label.h"
#include "engine/ui/UI.h"
#include "tests/hologram/HologramFixture.h"

using brimvale::HologramAudio;

namespace {

class HologramNarration : public bvtest::HologramFixture {
protected:
    // Looked up on every call, because each open() loads the scene anew and a kept reference would
    // point into the old one.
    bv::AudioSource& source() {
        return *bv::GameObject::find("Narration")->getComponent<bv::AudioSource>();
    }
    // Positive z means screen down. In these tests 0.2 is enough to start the narration, -0.8
    // stops it, and -0.3 counts as upright. The frames give the component time to read the new
    // value.
    void tilt(float z, int n = 3) {
        bv::Input::setAcceleration({0, 0, z});
        frames(n);
    }
};

TEST_F(HologramNarration, FolderOfEachNarrationLanguage) {
    struct Case {
        int language;
        const char* folder;
    };
    // Languages 1 to 10 have a folder; 0, 11 and -3 lie outside that range and give an empty name.
    for (Case c :
         {Case{1, "DetailSounds/1Kr/"}, Case{2, "DetailSounds/2En/"}, Case{4, "DetailSounds/4Jp/"},
          Case{10, "DetailSounds/10Ar/"}, Case{0, ""}, Case{11, ""}, Case{-3, ""}})
        EXPECT_EQ(HologramAudio::narrationFolder(c.language), c.folder) << c.language;
}

TEST_F(HologramNarration, LoadsTheTwentyClipsOfTheLanguageOrNone) {
    if (!std::filesystem::exists(std::string(BRIMVALE_ASSET_DIR) +
                                 "/Resources/DetailSounds/10Ar/20_Ar.ogg"))
        GTEST_SKIP() << "the narration clips were not generated in this build";
    for (int language : {2, 10, 0, 11}) {
        ASSERT_NE(open(7, language), nullptr);
        const auto& clips = audio()->dinoSounds;
        // The list keeps its twenty slots without clips too, and the slots are then null. Code
        // that indexes it must check the entry as well as the size.
        ASSERT_EQ(clips.size(), 20u);
        const bool some = language >= 1 && language <= 10;
        for (size_t i = 0; i < 20; ++i)
            EXPECT_EQ(clips[i] != nullptr, some) << "language " << language << " clip " << i;
        if (some) {
            EXPECT_NE(clips[0], clips[19]);
        }
    }
}

TEST_F(HologramNarration, ScreenDownStartsOnceScreenUpStopsUprightChangesNothing) {
    ASSERT_NE(open(7, 2), nullptr);
    HologramAudio& a = *audio();
    // The dinosaur number is the index into the clips, so dinosaur 7 plays entry 7.
    if (!a.dinoSounds[7])
        GTEST_SKIP() << "no narration clips in this build";

    tilt(-0.3f); // upright, not yet started
    EXPECT_FALSE(a.narration);
    EXPECT_FALSE(source().isPlaying());

    tilt(0.6f);
    EXPECT_TRUE(a.narration);
    ASSERT_TRUE(source().isPlaying());
    EXPECT_EQ(source().clip(), a.dinoSounds[7]);

    // The two tilts that follow last 60 frames, about one second, so playback must advance by more
    // than 0.9. A restart at the second tilt would leave only about half a second on the clock.
    const double before = source().time();
    tilt(-0.3f, 30); // upright again: neither stops nor restarts
    tilt(0.9f, 30);  // still screen-down: plays on, not from the start
    EXPECT_TRUE(a.narration);
    EXPECT_TRUE(source().isPlaying());
    EXPECT_GT(source().time(), before + 0.9);

    tilt(-0.8f);
    EXPECT_FALSE(a.narration);
    EXPECT_FALSE(source().isPlaying());

    tilt(0.2f);
    EXPECT_TRUE(a.narration) << "laid screen-up first: it starts again";
    EXPECT_TRUE(source().isPlaying());
    // Three frames are about 0.05 seconds, so a time below 0.2 means the clip began again from its
    // start.
    EXPECT_LT(source().time(), 0.2);
}

TEST_F(HologramNarration, NoClipToPlayStillCountsAsStarted) {
    struct Case {
        int dino, language;
    };
    // Two ways to have no clip: languages 0 and 11 load none, and dinosaurs 20 and -1 fall outside
    // the slots 0 to 19.
    for (Case c : {Case{3, 0}, Case{3, 11}, Case{20, 2}, Case{-1, 2}}) {
        ASSERT_NE(open(c.dino, c.language), nullptr);
        tilt(-1);
        tilt(0.7f);
        EXPECT_TRUE(audio()->narration) << c.dino << " / " << c.language;
        EXPECT_FALSE(source().isPlaying()) << c.dino << " / " << c.language;
        // Takes the screen-down tilt away before the next case opens its scene.
        bv::Input::clearAcceleration();
    }
}

TEST_F(HologramNarration, DesktopKeyAndButtonTurnTheDeviceOver) {
    ASSERT_NE(open(7, 2), nullptr);
    HologramAudio& a = *audio();
    bv::GameObject* button = bv::GameObject::find("Canvas/ListenButton");
    ASSERT_NE(button, nullptr);
    auto* caption = bv::GameObject::find("Canvas/ListenButton/Label")->getComponent<bv::Label>();
    frames(2);
    EXPECT_EQ(caption->text, "Listen");

    bv::Input::injectKeyPress("T");
    frames(4);
    EXPECT_TRUE(a.narration) << "the key turned the screen down";
    EXPECT_GT(bv::Input::acceleration().z, 0) << "and it stays down after the key is up";
    EXPECT_EQ(caption->text, "Stop");

    bv::Rect r;
    ASSERT_TRUE(bv::UI::screenRect(*button, r));
    // Presses the middle of the button. The step between down and up lets a frame see the touch
    // held before it is released.
    bv::Input::injectTouchDown(0, {r.x + r.width / 2, r.y + r.height / 2});
    engine->step();
    bv::Input::injectTouchUp(0);
    frames(3);
    EXPECT_FALSE(a.narration) << "the button turned it back up";
    EXPECT_EQ(caption->text, "Listen");

    bv::Input::injectKeyPress("T");
    frames(4);
    EXPECT_TRUE(a.narration);
    // Leaves the scene while the device is still turned down, so the control has to give up its
    // hold on the acceleration as the scene goes.
    engine->scenes().loadScene("00_Init");
    frames(2);
    EXPECT_LT(bv::Input::acceleration().z, 0) << "other scenes read the device again";
}

} // namespace
