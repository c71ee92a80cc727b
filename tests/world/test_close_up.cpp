// Choosing a dinosaur, the close-up with its narration, and the arrival effect.

#include "tests/world/WorldFixture.h"

#include "app/frame/PublicDataLoad.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Resources.h"

namespace bvtest {
namespace {

class CloseUp : public WorldScene {
protected:
    bv::AudioSource& narration() {
        return *bv::GameObject::find("Main Camera")->getComponent<bv::AudioSource>();
    }
    // the close-up pivot: the chosen dinosaur's position, a little up
    bv::Vec3 closePivot(int k) { return dino(k).transform().position() + bv::Vec3{0, 0.35f, 0}; }
    void expectAt(int k, float yaw, float pitch, float distance) {
        bv::Quat r = bv::Quat::euler(pitch, yaw, 0);
        bv::Vec3 expected = closePivot(k) + r * bv::Vec3{0, 0, -distance};
        EXPECT_NEAR(bv::distance(camera().position(), expected), 0, 2e-3f);
        EXPECT_NEAR(bv::distance(camera().forward(), r * bv::Vec3::forward()), 0, 1e-3f);
    }
    void touchAndHold() {
        bv::Input::injectTouchDown(0, {640, 360});
        world->step();
    }
};

TEST_F(CloseUp, FliesInNarratesAndResumesTheLastAnglesNextTime) {
    open({5});
    world->tap(onScreen(dino(5)));
    ASSERT_EQ(navi().agentObj, &dino(5));
    cam().SetDetail();
    EXPECT_TRUE(cam().isDetail);
    world->stepSeconds(2.1f);
    EXPECT_TRUE(cam().isEndTweenOn());
    // the fly-in ended at the dinosaur's side, looking at it
    ASSERT_NE(narration().clip(), nullptr);
    EXPECT_EQ(narration().clip()->name(), "6_En");
    EXPECT_TRUE(narration().isPlaying());
    EXPECT_TRUE(active("WorldInterface/ExplainPanel"));
    EXPECT_EQ(state(5), 0); // it stands still for the close-up

    // auto-orbit: the camera circles the dinosaur, keeping its distance
    float before = bv::distance(camera().position(), closePivot(5));
    bv::Vec3 p0 = camera().position();
    world->step(30);
    EXPECT_NEAR(bv::distance(camera().position(), closePivot(5)), before, 1e-3f);
    EXPECT_GT(bv::distance(camera().position(), p0), 0.1f);

    // the first touch of the scene's first close-up: yaw 0, pitch 10, distance 0.8
    touchAndHold();
    EXPECT_TRUE(cam().isTouchedAtDetail());
    EXPECT_FALSE(cam().isEndTweenOn());
    expectAt(5, 0, 10, 0.8f);
    // one finger turns it: 2.25 degrees of yaw and -1.25 of pitch per pixel
    for (int i = 0; i < 4; ++i) {
        bv::Input::injectTouchMove(0, {640.0f + 10 * float(i + 1), 360.0f - 4 * float(i + 1)});
        world->step();
    }
    expectAt(5, 90, 30, 0.8f);
    bv::Input::injectTouchUp(0);
    world->step(2);
    bv::Input::injectScroll(-0.5f); // backward: farther away, in proportion to the distance
    world->step(2);
    expectAt(5, 90, 30, 1.2f);
    // pinching keeps the distance within 0.8..2.5 (0.001 per pixel)
    pinch(1000, 100, 10);
    pinch(1000, 100, 10);
    expectAt(5, 90, 30, 2.5f);
    pinch(100, 1200, 10);
    expectAt(5, 90, 30, 1.4f);
    pinch(100, 1200, 10);
    expectAt(5, 90, 30, 0.8f);
    bv::Input::injectScroll(-0.5f);
    world->step(2);
    expectAt(5, 90, 30, 1.2f);

    // leaving stops the narration at once and flies back to where the overview was
    cam().SetDetail();
    EXPECT_FALSE(narration().isPlaying());
    EXPECT_FALSE(active("WorldInterface/ExplainPanel"));
    EXPECT_TRUE(cam().isDetail);
    world->stepSeconds(2.1f);
    EXPECT_FALSE(cam().isDetail);
    bv::Vec3 dummy = bv::GameObject::find("camDummy")->transform().position();
    EXPECT_NEAR(bv::distance(camera().position(), dummy), 0, 0.05f);

    // the next close-up's first touch restores the angles and distance where the last one ended
    cam().SetDetail();
    world->stepSeconds(2.1f);
    touchAndHold();
    expectAt(5, 90, 30, 1.2f);
    bv::Input::injectTouchUp(0);
    world->step(2);
}

TEST_F(CloseUp, NeedsAChosenDinosaurAndHelpModeLeavesOnlyTheOrbitAndWheel) {
    open({5});
    cam().SetDetail(); // nobody chosen: nothing happens
    world->step();
    EXPECT_FALSE(cam().isDetail);

    choose(5);
    cam().SetDetail();
    world->stepSeconds(2.1f);
    brimvale::HelpManager::helpMode = true;
    touchAndHold(); // still switches the orbit to inspecting
    EXPECT_TRUE(cam().isTouchedAtDetail());
    expectAt(5, 0, 10, 0.8f);
    bv::Input::injectTouchMove(0, {700, 300}); // but the finger does not turn it
    world->step();
    expectAt(5, 0, 10, 0.8f);
    bv::Input::injectTouchUp(0);
    world->step(2);
    bv::Input::injectScroll(-0.5f); // the wheel still zooms
    world->step(2);
    expectAt(5, 0, 10, 1.2f);
}

TEST_F(CloseUp, NarrationIsReadFromItsLanguagesFolderWhenACloseUpPlaysIt) {
    open({0, 19}, 10);
    for (auto& clip : cam().dinoSounds)
        EXPECT_EQ(clip, nullptr) << "none read on start";
    // the end of the fly-in plays the chosen dinosaur's clip, read then; the one before goes
    for (int k : {0, 19}) {
        brimvale::PublicValue::DinoNumber = k;
        cam().EndMoveTweenCamera();
        ASSERT_NE(narration().clip(), nullptr) << k;
        EXPECT_EQ(narration().clip()->name(), std::to_string(k + 1) + "_Ar");
        EXPECT_EQ(cam().dinoSounds[size_t(k)], narration().clip());
    }
    EXPECT_EQ(cam().dinoSounds[0], nullptr) << "let go once another is read";
    // read on start instead, they all stay
    cam().preloadNarration = true;
    brimvale::PublicValue::DinoNumber = 0;
    cam().EndMoveTweenCamera();
    EXPECT_NE(cam().dinoSounds[0], nullptr);
    EXPECT_NE(cam().dinoSounds[19], nullptr);

    world.reset();
    open({0}, 11); // no narration language
    brimvale::PublicValue::DinoNumber = 0;
    cam().EndMoveTweenCamera();
    EXPECT_EQ(narration().clip(), nullptr);
    for (auto& clip : cam().dinoSounds)
        EXPECT_EQ(clip, nullptr);
}

TEST_F(CloseUp, ChoosingAnotherSendsTheFormerBackToWandering) {
    open({0, 5});
    choose(0);
    EXPECT_FALSE(dino(0).getComponent<brimvale::Dino_AI>()->ai);
    world->step();
    choose(5);
    EXPECT_TRUE(dino(0).getComponent<brimvale::Dino_AI>()->ai);
    EXPECT_FALSE(dino(5).getComponent<brimvale::Dino_AI>()->ai);
    EXPECT_FLOAT_EQ(agent(5).speed, 0.5f); // until the next drive step
    EXPECT_EQ(brimvale::PublicValue::DinoNumber, 5);
    world->step();
    EXPECT_FLOAT_EQ(agent(5).speed, 0.7f);
    bv::Vec3 ring = bv::GameObject::find("SelectRing")->transform().position();
    EXPECT_NEAR(bv::distance(ring, dino(5).transform().position()), 0, 0.05f);
}

TEST_F(CloseUp, ArrivalEffectMarksTheNewlyColoredDinosaurUntilTheFirstChoice) {
    brimvale::PublicDataLoad::dinoSelectCheck = true;
    brimvale::PublicDataLoad::dinoNum = 5;
    open({0, 5});
    bv::GameObject* effect = bv::GameObject::find("ARdinoEffect");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->transform().parent(), &dino(5).transform());
    world->step(60);
    EXPECT_NEAR(bv::distance(effect->transform().position(), dino(5).transform().position()), 0,
                1e-3f);
    choose(0);
    world->step();
    EXPECT_EQ(bv::GameObject::find("ARdinoEffect"), nullptr);
    EXPECT_FALSE(brimvale::PublicDataLoad::dinoSelectCheck);

    world.reset();
    brimvale::PublicDataLoad::dinoSelectCheck = false; // opened from the main menu
    open({5});
    EXPECT_FALSE(active("ARdinoEffect"));
}

} // namespace
} // namespace bvtest
