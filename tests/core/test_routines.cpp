/*
 * Checks when coroutine routines resume relative to frames, rendering and the life of the object
 * that started them. Each routine appends text to the events list of a Host component, and the
 * tests compare that list after stepping the engine by a known number of frames. The order of the
 * entries is therefore the order of execution. The fixture builds a fresh engine, scene and host
 * for each test.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

using namespace bv;

namespace {

struct Host : Component {
    std::vector<std::string> events;
};

Routine waitThenMark(Host* h, float seconds, std::string mark) {
    co_await WaitSeconds{seconds};
    // The frame number goes into the text, so a test can tell the exact frame of the resumption
    // and not just that it happened.
    h->events.push_back(mark + "@" + std::to_string(Engine::current().frameCount()));
}

Routine frames(Host* h) {
    h->events.push_back("f" + std::to_string(Engine::current().frameCount()));
    co_await NextFrame{};
    h->events.push_back("f" + std::to_string(Engine::current().frameCount()));
    co_await NextFrame{};
    h->events.push_back("f" + std::to_string(Engine::current().frameCount()));
}

struct Drawer : Subsystem {
    // Points at the host's list so that render calls and routine steps share one order; it has to
    // be set before the first frame is drawn.
    std::vector<std::string>* events;
    void render() override { events->push_back("render"); }
};

Routine endOfFrame(Host* h) {
    co_await EndOfFrame{};
    h->events.push_back("eof");
    co_await EndOfFrame{};
    h->events.push_back("eof2");
}

Routine child(Host* h) {
    h->events.push_back("child-start");
    co_await NextFrame{};
    h->events.push_back("child-end");
}

Routine parent(Host* h) {
    h->events.push_back("parent-start");
    co_await child(h);
    h->events.push_back("parent-end");
}

Routine thrower(Host* h) {
    co_await NextFrame{};
    h->events.push_back("before-throw");
    throw std::runtime_error("routine failed");
}

struct RoutineTest : ::testing::Test {
    Engine engine;
    // Not owned here: the component belongs to its game object, so the pointer is of no use once
    // that object is destroyed.
    Host* host = nullptr;
    void SetUp() override {
        engine.scenes().createScene("Test");
        host = GameObject::create("Host")->addComponent<Host>();
    }
};

} // namespace

TEST_F(RoutineTest, WaitSecondsUsesGameTime) {
    host->startRoutine(waitThenMark(host, 0.5f, "half"));
    engine.run(29); // 29/60 s < 0.5
    EXPECT_TRUE(host->events.empty());
    // Frame 30 reaches 30/60 = 0.5 s and the routine resumes there; frame 31 adds nothing.
    engine.run(2);
    ASSERT_EQ(host->events.size(), 1u);
    EXPECT_EQ(host->events[0], "half@30");
}

TEST_F(RoutineTest, RunsAtOnceThenOncePerFrame) {
    host->startRoutine(frames(host));
    EXPECT_EQ(host->events, (std::vector<std::string>{"f0"}));
    engine.step();
    engine.step();
    // The routine ended in the second step, so this third one must add no entry.
    engine.step();
    EXPECT_EQ(host->events, (std::vector<std::string>{"f0", "f1", "f2"}));
}

TEST_F(RoutineTest, EndOfFrameRunsAfterRender) {
    auto drawer = std::make_unique<Drawer>();
    drawer->events = &host->events;
    engine.addSubsystem(std::move(drawer));
    host->startRoutine(endOfFrame(host));
    engine.step();
    engine.step();
    // A second EndOfFrame awaited at the end of a frame waits for the next frame's end, hence a
    // render between the two marks.
    EXPECT_EQ(host->events, (std::vector<std::string>{"render", "eof", "render", "eof2"}));
}

TEST_F(RoutineTest, NestedRoutineResumesParentWhenDone) {
    host->startRoutine(parent(host));
    EXPECT_EQ(host->events, (std::vector<std::string>{"parent-start", "child-start"}));
    engine.step();
    // The child's end and the parent's continuation fall in the same step; no extra frame passes
    // between them.
    EXPECT_EQ(host->events,
              (std::vector<std::string>{"parent-start", "child-start", "child-end", "parent-end"}));
    EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(RoutineTest, DiesWithItsObject) {
    host->startRoutine(waitThenMark(host, 0.1f, "never"));
    host->startRoutine(parent(host));
    GameObject* obj = &host->gameObject();
    // Deactivating ends the routines at once, and activating again does not bring them back. The
    // 20 frames that follow are 0.33 s, well past the 0.1 s wait, so a surviving routine would
    // have left its mark.
    obj->setActive(false);
    EXPECT_EQ(engine.routines().count(), 0u);
    obj->setActive(true);
    engine.run(20);
    EXPECT_EQ(host->events, (std::vector<std::string>{"parent-start", "child-start"}));

    host->startRoutine(waitThenMark(host, 0.1f, "never"));
    GameObject::destroy(obj);
    EXPECT_EQ(engine.routines().count(), 0u);
    engine.run(20);
}

TEST_F(RoutineTest, WaitUntilAndAsyncOperation) {
    bool flag = false;
    auto op = std::make_shared<AsyncOperation>();
    // The lambda captures nothing and takes all it needs as parameters: parameters are copied into
    // the coroutine frame, while captures would live in the closure object.
    auto r = [](Host* h, bool* f, std::shared_ptr<AsyncOperation> o) -> Routine {
        co_await WaitUntil{[f] { return *f; }};
        h->events.push_back("flag");
        co_await o;
        h->events.push_back("op");
    };
    host->startRoutine(r(host, &flag, op));
    engine.run(3);
    EXPECT_TRUE(host->events.empty());
    flag = true;
    engine.step();
    EXPECT_EQ(host->events, (std::vector<std::string>{"flag"}));
    engine.run(2);
    op->finish();
    engine.step();
    EXPECT_EQ(host->events, (std::vector<std::string>{"flag", "op"}));
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutine) {
    LogCapture log;
    host->startRoutine(thrower(host));
    host->startRoutine(frames(host));
    engine.run(3);
    EXPECT_TRUE(log.contains("Exception in routine: routine failed"));
    // Both routines resume in frame 1 in the order they were started, so before-throw comes ahead
    // of f1, and f2 shows the second one went on.
    EXPECT_EQ(host->events, (std::vector<std::string>{"f0", "before-throw", "f1", "f2"}));
}
