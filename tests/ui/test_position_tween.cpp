// Position tweens of UI elements: forward, reverse, reset, delay and their finish bindings.

#include "engine/assets/SceneLoader.h"
#include "engine/ui/PositionTween.h"
#include "tests/ui/UIFixture.h"

namespace bvtest {
namespace {

using bv::GameObject;
using bv::PositionTween;

// Runs a position tween on one element by stepping the frame clock and reading the element's y
// after each stretch. The constructor leaves the tween switched off, so a test picks its own start
// through playForward or playReverse. The finish binding reports to the probe, whose call list
// shows how often and in what order the bindings ran. The last test builds its own tweens from
// JSON instead.
class PositionTweens : public UIFixture {
protected:
    PositionTweens() {
        probe = GameObject::create("Probe")->addComponent<BindingProbe>();
        GameObject* obj = element(canvas(), "Buttons", {0, 0}, {100, 40});
        rect = obj->getComponent<bv::UIRect>();
        tween = obj->addComponent<PositionTween>();
        tween->setEnabled(false);
        tween->from = {0, -100};
        tween->to = {0, 60};
        tween->duration = 1;
        tween->onFinished.push_back({&probe->gameObject(), "Clicked"});
    }
    // Sixteen frames make a second, so 0.25 is 4 frames; the added half rounds to the nearest
    // frame instead of cutting down.
    void seconds(float s) { frame(static_cast<int>(s * 16 + 0.5f)); }
    float y() const { return rect->position.y; }

    BindingProbe* probe = nullptr;
    bv::UIRect* rect = nullptr;
    PositionTween* tween = nullptr;
};

TEST_F(PositionTweens, PlaysForwardThenInReverseAndFinishesEachTime) {
    tween->playForward();
    seconds(0.5f);
    // Halfway from -100 to 60: -100 + 0.5 * 160 = -20.
    EXPECT_FLOAT_EQ(y(), -20);
    EXPECT_TRUE(probe->calls.empty());
    seconds(0.5f);
    EXPECT_FLOAT_EQ(y(), 60);
    EXPECT_EQ(probe->calls.size(), 1u);
    EXPECT_FALSE(tween->enabled()) << "a finished tween stops";
    seconds(1);
    EXPECT_EQ(probe->calls.size(), 1u);

    // The tween switched itself off at its end, so this call also has to start it again.
    tween->playReverse();
    seconds(0.25f);
    EXPECT_FLOAT_EQ(y(), 20);
    seconds(0.75f);
    EXPECT_FLOAT_EQ(y(), -100);
    EXPECT_EQ(probe->calls.size(), 2u);
}

TEST_F(PositionTweens, ResetGoesBackToTheBeginningAndWaitsForTheDelayAgain) {
    tween->delay = 0.5f;
    tween->playForward();
    seconds(0.25f);
    EXPECT_FLOAT_EQ(y(), 0) << "still waiting for the delay";
    seconds(0.75f);
    EXPECT_FLOAT_EQ(y(), -20);

    // The tween is still running, so it starts over without another play call. After 0.75 seconds,
    // less the 0.5 of delay, it is a quarter of the way: -100 + 40 = -60.
    tween->resetToBeginning();
    EXPECT_FLOAT_EQ(y(), -100);
    seconds(0.25f);
    EXPECT_FLOAT_EQ(y(), -100) << "the delay runs again after a reset";
    seconds(0.5f);
    EXPECT_FLOAT_EQ(y(), -60);

    // reversed, the beginning is the far end
    tween->setEnabled(false);
    tween->delay = 0;
    tween->playReverse();
    // The direction is set first, because the end that the reset jumps to depends on it. No frame
    // runs here, so y changes within the calls themselves.
    tween->resetToBeginning();
    EXPECT_FLOAT_EQ(y(), 60);
}

TEST_F(PositionTweens, AFinishBindingAddedTwiceRunsOnce) {
    bv::OperationCall call{&probe->gameObject(), "SetIndex", 4};
    tween->addOnFinished(call);
    tween->addOnFinished(call);
    tween->playForward();
    seconds(1);
    // The fixture's own binding comes first, then the added one a single time.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"clicked", "index 4"}));
}

TEST_F(PositionTweens, AnEnabledTweenInASceneFilePlaysFromTheStart) {
    const auto doc = nlohmann::json::parse(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Caption", "components": [
          {"type": "UIRect", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "size": [300, 60]},
          {"type": "PositionTween", "from": [0, -60], "to": [0, 40], "duration": 0.5,
           "onFinished": [{"target": "Canvas/Caption", "component": "BindingProbe",
                           "operation": "SetIndex", "argument": 1}]},
          {"type": "BindingProbe"}]},
        {"name": "Idle", "components": [
          {"type": "UIRect"}, {"type": "PositionTween", "enabled": false, "to": [10, 10]}]}]}]})");
    ASSERT_TRUE(bv::SceneLoader::buildFromJson(*engine.scenes().activeScene(), doc, "inline"))
        << log.lines().back();
    // Twice the duration, so the caption must stay at its end and call its binding just once,
    // while the disabled tween must leave its element in place.
    seconds(1);
    GameObject* caption = GameObject::find("Canvas/Caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_FLOAT_EQ(caption->getComponent<bv::UIRect>()->position.y, 40);
    EXPECT_EQ(caption->getComponent<BindingProbe>()->calls, std::vector<std::string>{"index 1"});
    EXPECT_EQ(GameObject::find("Canvas/Idle")->getComponent<bv::UIRect>()->position,
              (bv::Vec2{0, 0}));
}

} // namespace
} // namespace bvtest
