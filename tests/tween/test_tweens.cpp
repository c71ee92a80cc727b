// Move, scale and rotate tweens on objects, driven by the frame loop.

#include <cmath>

#include "engine/assets/SceneLoader.h"
#include "engine/tween/Tweens.h"
#include "tests/tween/TweenFixture.h"

namespace bvtest {
namespace {

using bv::GameObject;
using bv::LoopType;
using bv::Tween;
using bv::Tweens;
using bv::Vec3;

// Starts tweens through Tweens, moves time forward with seconds() and compares the transform with
// the point the curve should have reached. A running tween is a component on its object, so the
// tests can find or count it there. Completions are named operations, and a CallRecorder on the
// receiving object lists those that arrived.
class Tweening : public TweenFixture {};

TEST_F(Tweening, MoveFacesItsLookTargetAndCallsItsCompletionOnceByName) {
    GameObject* camera = GameObject::create("Main Camera");
    GameObject* manager = GameObject::create("Manager");
    auto* recorder = manager->addComponent<CallRecorder>();
    const Vec3 destination{1, 0.7f, 0}, look{0, 0.35f, 0};

    Tweens::moveTo(*camera, destination, 2, {.lookTarget = look, .onComplete = {manager, "Done"}});
    ASSERT_NE(camera->getComponent<Tween>(), nullptr);

    seconds(1); // half time, exponential ease-out: 31/32 of the way
    // The camera starts at the origin, so scaling the destination gives the point: 31/32 of (1,
    // 0.7, 0) is (0.96875, 0.678125, 0).
    expectNear(camera->transform().position(), destination * (1 - 1.0f / 32));
    EXPECT_TRUE(recorder->calls.empty());
    // The expected direction is taken from where the camera is now, not from its destination, so
    // the tween has to keep turning it while it moves.
    Vec3 toLook = (look - camera->transform().position()).normalized();
    expectNear(camera->transform().forward(), toLook);

    seconds(1);
    expectNear(camera->transform().position(), destination);
    expectNear(camera->transform().forward(), (look - destination).normalized());
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"done"});
    // The finished tween has removed itself, and the extra second below shows that nothing calls
    // the completion again.
    EXPECT_EQ(camera->getComponent<Tween>(), nullptr);

    seconds(1);
    EXPECT_EQ(recorder->calls.size(), 1u);
}

TEST_F(Tweening, PingPongReturnsToItsStartAfterTwoPeriods) {
    GameObject* ring = GameObject::create("Ring");
    GameObject* coin = GameObject::create("Coin");
    coin->transform().setPosition({2, 1, 0});
    // The time is that of one leg, not of the round trip: the ring is back at its start after 1
    // second, the coin after 2.
    Tweens::scaleTo(*ring, {1.5f, 1.5f, 1.5f}, 0.5f, LoopType::PingPong);
    Tweens::moveTo(*coin, {2, 1.1f, 0}, 1, {.loopType = LoopType::PingPong});

    struct Check {
        float at;
        float ringScale, coinY;
    };
    // At 1.5 the ring ends its third leg, so it is large again; at 3 the coin ends its third leg,
    // so it is up.
    const Check checks[] = {{0.5f, 1.5f, 1.05f}, {1, 1, 1.1f}, {1.5f, 1.5f, 1.05f},
                            {2, 1, 1},           {3, 1, 1.1f}, {4, 1, 1}};
    float now = 0;
    for (const Check& c : checks) {
        // The table holds absolute times while seconds() takes a step, so the rows must stay in
        // ascending order.
        seconds(c.at - now);
        now = c.at;
        EXPECT_NEAR(ring->transform().localScale().x, c.ringScale, 1e-4f) << "at " << c.at;
        // The coin is compared at whole seconds, where a leg ends and the easing does not matter.
        // Its 1.05 in the half-second rows is not compared.
        if (c.at == std::floor(c.at)) {
            EXPECT_NEAR(coin->transform().position().y, c.coinY, 1e-4f) << "at " << c.at;
        }
    }
    // A ping-pong tween does not end by itself, so each is still there after 4 seconds.
    EXPECT_EQ(Tweens::count(*ring), 1);
    EXPECT_EQ(Tweens::count(*coin), 1);
}

TEST_F(Tweening, RotationsAddUpWhenTheyOverlap) {
    GameObject* plane = GameObject::create("Plane - front");
    Tweens::rotateBy(*plane, {0, 180, 0});
    seconds(0.25f);
    Tweens::rotateBy(*plane, {0, 180, 0});
    seconds(0.5f);
    // At 0.75 seconds both turns are running: unlike a second move, a second rotation joins the
    // first instead of replacing it.
    EXPECT_EQ(Tweens::count(*plane), 2);
    seconds(1);
    // two half turns: facing front again, however the two overlapped
    expectNear(plane->transform().forward(), {0, 0, 1});

    // Linear easing makes the halfway point exact: 90 degrees about y takes forward from +z to +x,
    // and the other 90 take it to -z.
    Tweens::rotateBy(*plane, {0, 180, 0}, 1, {.ease = bv::Ease::Linear});
    seconds(0.5f);
    expectNear(plane->transform().forward(), {1, 0, 0});
    seconds(0.5f);
    expectNear(plane->transform().forward(), {0, 0, -1});
}

TEST_F(Tweening, ANewMoveReplacesTheRunningOneWithoutCompletingIt) {
    GameObject* camera = GameObject::create("Main Camera");
    auto* recorder = camera->addComponent<CallRecorder>();
    // With no target given, the completion goes to the tweened object itself, which is why the
    // recorder sits on the camera.
    Tweens::moveTo(*camera, {10, 0, 0}, 2, {.onComplete = {nullptr, "Done"}});
    seconds(0.5f);
    Tweens::moveTo(*camera, {0, 0, -5}, 2, {.onComplete = {nullptr, "DoneWith", 2}});
    // Three seconds pass the end of both moves, so a completion left over from the first would
    // show up as a plain "done" in the list.
    seconds(3);
    expectNear(camera->transform().position(), {0, 0, -5});
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"done 2"});
}

TEST_F(Tweening, DelayWaitsAndStopEndsWithoutCompletion) {
    GameObject* obj = GameObject::create("Box");
    auto* recorder = obj->addComponent<CallRecorder>();
    Tweens::moveTo(*obj, {4, 0, 0}, 1,
                   {.onComplete = {nullptr, "Done"}, .ease = bv::Ease::Linear, .delay = 1});
    seconds(1);
    expectNear(obj->transform().position(), {0, 0, 0});
    // The delay used up the first second, so this is half of the 1-second move: 4 * 0.5 = 2.
    seconds(0.5f);
    expectNear(obj->transform().position(), {2, 0, 0});

    Tweens::stop(*obj);
    EXPECT_EQ(Tweens::count(*obj), 0);
    // Longer than the half second the move had left, so a tween that was still alive would have
    // reached 4 and called Done.
    seconds(2);
    expectNear(obj->transform().position(), {2, 0, 0});
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(Tweening, ArgumentTablesUseTheirKeys) {
    GameObject* obj = GameObject::create("Box");
    GameObject* manager = GameObject::create("Manager");
    auto* recorder = manager->addComponent<CallRecorder>();
    Tweens::moveTo(*obj, {{"position", Vec3{0, 0, 8}},
                          {"time", 2.0f},
                          {"easetype", std::string("linear")},
                          {"oncomplete", std::string("DoneWith")},
                          {"oncompletetarget", manager},
                          {"oncompleteparams", 7}});
    // The target scale can be given as separate x, y and z, and time as an integer. Loop type 2
    // acts as ping-pong: scale 3 after 1 second, 1 again after 2. The unknown key is logged and
    // the others still apply.
    Tweens::scaleTo(
        *obj,
        {{"x", 3.0f}, {"y", 3.0f}, {"z", 3.0f}, {"time", 1}, {"looptype", 2}, {"wobble", true}});
    EXPECT_TRUE(log.contains("Tween argument \"wobble\" is not known; ignored"));

    seconds(1);
    expectNear(obj->transform().position(), {0, 0, 4});
    expectNear(obj->transform().localScale(), {3, 3, 3});
    seconds(1);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"done 7"});
    expectNear(obj->transform().localScale(), {1, 1, 1});
}

TEST_F(Tweening, ACompletionWhoseTargetIsGoneIsLoggedAndSkipped) {
    GameObject* obj = GameObject::create("Box");
    GameObject* manager = GameObject::create("Manager");
    manager->addComponent<CallRecorder>();
    Tweens::moveTo(*obj, {1, 0, 0}, 1, {.onComplete = {manager, "Done"}});
    // The target goes away while the tween is running; the move must still reach its end.
    GameObject::destroy(manager);
    seconds(2);
    EXPECT_TRUE(log.contains("Cannot call Done: its target object is gone"));
    expectNear(obj->transform().position(), {1, 0, 0});
}

TEST_F(Tweening, SceneFileTweenStartsWithItsObject) {
    bv::Scene* scene = engine.scenes().activeScene();
    // The onComplete entry names a component and an operation but no object, so the call goes to
    // the ring's own CallRecorder.
    const auto doc = nlohmann::json::parse(R"({"objects": [
      {"name": "Ring", "components": [
        {"type": "CallRecorder"},
        {"type": "Tween", "kind": "scaleTo", "to": [2, 2, 2], "time": 1, "ease": "linear",
         "onComplete": {"component": "CallRecorder", "operation": "DoneWith", "argument": 3}}]}]})");
    ASSERT_TRUE(bv::SceneLoader::buildFromJson(*scene, doc, "inline")) << log.lines().back();
    GameObject* ring = GameObject::find("Ring");
    ASSERT_NE(ring, nullptr);
    seconds(0.5f);
    // Linear from scale 1 to 2, so 1.5 at half time.
    expectNear(ring->transform().localScale(), {1.5f, 1.5f, 1.5f});
    seconds(1);
    EXPECT_EQ(ring->getComponent<CallRecorder>()->calls, std::vector<std::string>{"done 3"});
}

} // namespace
} // namespace bvtest
