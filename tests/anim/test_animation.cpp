/*
 * Plays keyframed clips in a real engine and checks the transforms they leave behind, along with
 * the helpers that turn an object towards a point. The fixture hangs a Lid under a Chest and gives
 * the chest a one-second clip parsed from JSON; playback tests call play, then run frames with
 * seconds(). The last test brings the same clip in through a scene description, beside an animator
 * driven by a float parameter.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimTypes.h"
#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Facing.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

using namespace bv;

namespace {

// This must stay a complete JSON object, because it is parsed alone and also pasted into a scene.
// The position's last key is at 0.5 s and the rotation's at 1.0 s.
const char* const LidClip = R"({"name": "Ani01", "length": 1.0, "curves": [
    {"path": "Lid", "property": "localEulerAngles", "keys": [[0, [0, 0, 0]], [1.0, [-100, 0, 0]]]},
    {"path": "Lid", "property": "localPosition", "keys": [[0, [0, 0.5, 0]], [0.5, [0, 0.6, 0]]]}]})";

struct AnimationTest : ::testing::Test {
    Engine engine;
    GameObject* chest = nullptr;
    Transform* lid = nullptr;
    Animation* animation = nullptr;
    void SetUp() override {
        engine.scenes().createScene("Test");
        chest = GameObject::create("Chest");
        lid = &GameObject::create("Lid", &chest->transform())->transform();
        lid->setLocalPosition({0, 0.5f, 0});
        animation = chest->addComponent<Animation>();
        animation->addClip(AnimationClip::fromJson(nlohmann::json::parse(LidClip), "test"));
    }
    // Counts on 60 steps to the second. Adding 0.5 before the cast rounds to the nearest frame, so
    // a product just under a whole number loses no step: 0.6 s gives 36.
    void seconds(float s) {
        for (int i = 0, n = static_cast<int>(s * 60 + 0.5f); i < n; ++i)
            engine.step();
    }
};

} // namespace

TEST_F(AnimationTest, Ani01OpensTheLidOnceAndLeavesItOpen) {
    // A frame passes before play, to show that adding a clip does not start it.
    engine.step();
    EXPECT_FALSE(animation->isPlaying());
    ASSERT_TRUE(animation->play("Ani01"));
    seconds(0.5f);
    // A pitch of -50 reads back as 360 - 50 = 310. The lid averages about 1.7 degrees a frame, so
    // the tolerance is less than one such frame.
    EXPECT_NEAR(lid->localEulerAngles().x, 310, 1.5f) << "half way: -50 degrees";
    EXPECT_NEAR(lid->localPosition().y, 0.6f, 1e-3);
    // 0.5 s and 0.6 s make 1.1 s, just past the clip's length.
    seconds(0.6f);
    EXPECT_FALSE(animation->isPlaying());
    // Compared as an angle between rotations, since a pitch beyond 90 degrees can have more than
    // one set of Euler angles.
    Quat open = Quat::euler(-100, 0, 0);
    EXPECT_LT(angle(lid->localRotation(), open), 0.05f);
    seconds(1);
    EXPECT_LT(angle(lid->localRotation(), open), 0.05f) << "stays open";
    // No frame is stepped after this call, so play itself must put the lid back in its first pose.
    ASSERT_TRUE(animation->play("Ani01"));
    EXPECT_NEAR(angle(lid->localRotation(), Quat::identity()), 0, 0.01f)
        << "replays from the start";
}

TEST_F(AnimationTest, UnknownClipIsRefusedWithALine) {
    LogCapture log;
    EXPECT_FALSE(animation->play("Ani02"));
    EXPECT_TRUE(log.contains("Animation on \"Chest\" has no clip \"Ani02\""));
    // One curve with an unknown property refuses the whole clip, not just that curve.
    EXPECT_FALSE(AnimationClip::fromJson(nlohmann::json::parse(R"({"name": "x", "curves": [
        {"path": "Lid", "property": "colour", "keys": [[0, [0, 0, 0]]]}]})"),
                                         "test"));
    EXPECT_TRUE(log.containsSubstring("unknown property \"colour\""));
}

// The clip is 1 s long: Loop turns 2.25 into 0.25, PingPong runs back from the end so 1.25 becomes
// 2 - 1.25 = 0.75, and Once holds 7 at 1.
TEST_F(AnimationTest, WrapModes) {
    auto clip = AnimationClip::fromJson(nlohmann::json::parse(LidClip), "test");
    clip->wrap = AnimationClip::Wrap::Loop;
    EXPECT_NEAR(clip->wrapTime(2.25f), 0.25f, 1e-5);
    clip->wrap = AnimationClip::Wrap::PingPong;
    EXPECT_NEAR(clip->wrapTime(1.25f), 0.75f, 1e-5);
    clip->wrap = AnimationClip::Wrap::Once;
    EXPECT_NEAR(clip->wrapTime(7), 1, 1e-5);
}

TEST(Facing, TurnsAboutTheVerticalOnly) {
    Engine engine;
    engine.scenes().createScene("Face");
    Transform& t = GameObject::create("Attacker")->transform();
    // The target is higher than the object, yet forward must stay level: only the x and z offsets
    // count.
    faceTowards(t, {3, 5, 0});
    EXPECT_NEAR(t.forward().x, 1, 1e-5);
    EXPECT_NEAR(t.forward().y, 0, 1e-5);
    // From +x to -z is a quarter turn. At 45 degrees a call, the first gets half way and returns
    // false, the second arrives and returns true.
    EXPECT_FALSE(turnTowards(t, {0, 0, -4}, 45));
    EXPECT_TRUE(turnTowards(t, {0, 0, -4}, 45));
    EXPECT_NEAR(t.forward().z, -1, 1e-4);
}

TEST(AnimSceneFields, InlineClipAndControllerFromAScene) {
    registerAnimTypes();
    Engine engine;
    SceneLoader::install();
    Scene* scene = engine.scenes().createScene("Stage");
    auto doc = nlohmann::json::parse(std::string(R"({"objects": [
      {"name": "Chest", "components": [{"type": "Animation", "clip": "Ani01", "clips": [)") +
                                     LidClip + R"(]}],
       "children": [{"name": "Lid"}]},
      {"name": "Dino", "components": [{"type": "Animator", "controller": {
          "parameter": "State",
          "motions": {"idle": {"period": 1, "channels": []},
                      "walk": {"period": 1, "channels": [{"node": "Leg", "rotate": [1, 0, 0], "amplitude": 30}]}},
          "thresholds": [{"value": 0, "motion": "idle"}, {"value": 1, "motion": "walk"}]}}],
       "children": [{"name": "Leg"}]}]})");
    ASSERT_TRUE(SceneLoader::buildFromJson(*scene, doc, "inline"));
    GameObject* chest = scene->findRoot("Chest");
    ASSERT_TRUE(chest);
    auto* anim = chest->getComponent<Animation>();
    ASSERT_TRUE(anim);
    // No name is passed, so the clip has to come from what the scene gave the component.
    EXPECT_TRUE(anim->play());
    auto* animator = scene->findRoot("Dino")->getComponent<Animator>();
    ASSERT_TRUE(animator && animator->controller);
    animator->setFloat("State", 1);
    // 40 frames are about 0.67 s, away from the half and whole of the one-second period, where a
    // swing could be passing through rest.
    for (int i = 0; i < 40; ++i)
        engine.step();
    EXPECT_GT(
        angle(scene->findRoot("Dino")->transform().find("Leg")->localRotation(), Quat::identity()),
        1.0f);
}
