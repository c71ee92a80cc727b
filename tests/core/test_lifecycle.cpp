/*
 * Checks the engine core from outside: hook order, activation, lookup, parenting, events, calls by
 * name and checked references. The hook tests create objects in a fresh engine, move time on with
 * engine.step() and read from the shared journal, through take(), which hooks ran. Some hooks run
 * inside the call that causes them and others wait for the next step, so it matters where take()
 * stands between the calls.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "tests/core/TestComponents.h"

using namespace bv;
using bvtest::journal;
using bvtest::Recorder;

namespace {
struct LifecycleTest : ::testing::Test {
    Engine engine;
    // The journal is static and outlives the engine, so entries of an earlier test have to go
    // first.
    void SetUp() override {
        journal().clear();
        engine.scenes().createScene("Test");
    }
    // Copies and empties the journal, so each check sees only the hooks since the one before.
    std::vector<std::string> take() {
        auto j = journal();
        journal().clear();
        return j;
    }
};
} // namespace

TEST_F(LifecycleTest, HooksRunInEngineOrder) {
    GameObject* obj = GameObject::create("A");
    // awake and onEnable run inside addComponent; start waits for the first step.
    obj->addComponent<Recorder>();
    EXPECT_EQ(take(), (std::vector<std::string>{"r.awake", "r.onEnable"}));

    engine.step(); // 1/60 s: no fixed step due yet at 0.0167 < 0.02
    EXPECT_EQ(take(), (std::vector<std::string>{"r.start", "r.update", "r.lateUpdate"}));
    engine.step(); // 0.033: one fixed step
    EXPECT_EQ(take(), (std::vector<std::string>{"r.fixedUpdate", "r.update", "r.lateUpdate"}));

    obj->setActive(false);
    EXPECT_EQ(take(), (std::vector<std::string>{"r.onDisable"}));
    engine.step();
    EXPECT_TRUE(take().empty());
    obj->setActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"r.onEnable"})); // awake and start only once

    // onDisable runs at once and the name can no longer be found, but onDestroy waits for the next
    // step. From here on the pointer is only compared, not read through.
    GameObject::destroy(obj);
    EXPECT_EQ(take(), (std::vector<std::string>{"r.onDisable"}));
    EXPECT_NE(GameObject::find("A"), obj) << "a destroyed object is no longer found";
    engine.step();
    EXPECT_EQ(take(), (std::vector<std::string>{"r.onDestroy"}));
}

TEST_F(LifecycleTest, InactiveParentKeepsChildAsleepUntilActivated) {
    GameObject* parent = GameObject::create("P");
    parent->setActive(false);
    GameObject* child = GameObject::create("C", &parent->transform());
    // Labelling after addComponent works only because the inactive parent holds awake back; on an
    // active object awake would already be in the journal as r.awake.
    child->addComponent<Recorder>()->label = "c";
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    parent->setActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"c.awake", "c.onEnable"}));
}

TEST_F(LifecycleTest, ComponentsWithoutUpdateAreNotVisited) {
    EXPECT_EQ(hookFlagsOf<bvtest::Idle>(), 0u);
    // Recorder overrides eight hooks, but the expected flags name only the three that run
    // repeatedly.
    EXPECT_EQ(hookFlagsOf<Recorder>(), HookUpdate | HookLateUpdate | HookFixedUpdate);
}

TEST_F(LifecycleTest, ExceptionInHandlerIsLoggedAndOthersContinue) {
    struct Thrower : Component {
        void update() override { throw std::runtime_error("boom"); }
    };
    LogCapture log;
    GameObject::create("T")->addComponent<Thrower>();
    GameObject::create("R")->addComponent<Recorder>();
    // Drops the awake and onEnable entries, so the list below holds just what the step did.
    take();
    engine.step();
    EXPECT_TRUE(log.contains("Exception in update: boom"));
    EXPECT_EQ(take(), (std::vector<std::string>{"r.start", "r.update", "r.lateUpdate"}));
}

TEST_F(LifecycleTest, FindByNameAndPathAcrossScenes) {
    GameObject* root = GameObject::create("Root");
    GameObject* kid = GameObject::create("Kid", &root->transform());
    Scene* other = engine.scenes().createScene("Other");
    // Placed in the second scene, while Root and Kid are made before that scene exists, so the
    // finds below have to cover both.
    GameObject* far = GameObject::create("Far", other);
    EXPECT_EQ(GameObject::find("Kid"), kid);
    EXPECT_EQ(GameObject::find("Root/Kid"), kid);
    EXPECT_EQ(GameObject::find("Far"), far);
    far->setActive(false);
    EXPECT_EQ(GameObject::find("Far"), nullptr) << "inactive objects are not found";
}

TEST_F(LifecycleTest, ReparentKeepsWorldPlacement) {
    GameObject* a = GameObject::create("A");
    a->transform().setPosition({10, 0, 0});
    a->transform().setRotation(Quat::euler(0, 90, 0));
    GameObject* b = GameObject::create("B");
    b->transform().setPosition({10, 0, 5});
    b->transform().setParent(&a->transform());
    Vec3 p = b->transform().position();
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.z, 5, 1e-4);
    // +90 about Y takes +Z to +X: world +Z offset is local -X of the parent
    EXPECT_NEAR(b->transform().localPosition().x, -5, 1e-4);
}

TEST(EventTest, OrderedSubscribersAndUnsubscribeDuringRaise) {
    Event<int> e;
    std::vector<std::string> calls;
    // Declared before the first handler, which captures it by reference; the real id is stored
    // before the first raise.
    Event<int>::Id second = 0;
    e.subscribe([&](int v) {
        calls.push_back("first" + std::to_string(v));
        e.unsubscribe(second);
    });
    second = e.subscribe([&](int v) { calls.push_back("second" + std::to_string(v)); });
    e.subscribe([&](int v) { calls.push_back("third" + std::to_string(v)); });
    e(1);
    // The second handler was removed during e(1) before its turn and missed even that call. In
    // e(2) the first handler unsubscribes the same id again, which must change nothing for the
    // others.
    e(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first1", "third1", "first2", "third2"}));
}

namespace {
struct Counter : Component {
    int total = 0;
    std::string lastText;
    void Add(int n) { total += n; }
    void Reset() { total = 0; }
    void Say(std::string t) { lastText = std::move(t); }
};
} // namespace

TEST_F(LifecycleTest, OperationsByName) {
    TypeRegistry::instance()
        .add<Counter>("Counter")
        .op("Add", &Counter::Add)
        .op("Reset", &Counter::Reset)
        .op("Say", &Counter::Say);
    GameObject* obj = GameObject::create("C");
    Counter* c = obj->addComponent<Counter>();
    EXPECT_TRUE(obj->sendMessage("Add", 3));
    // A float argument is converted for an int parameter, giving 3 + 2 = 5. A number for the text
    // parameter of Say is refused further down.
    EXPECT_TRUE(obj->sendMessage("Add", 2.0f));
    EXPECT_EQ(c->total, 5);
    EXPECT_TRUE(TypeRegistry::instance().invokeOn(*obj, "Counter", "Reset"));
    EXPECT_EQ(c->total, 0);
    LogCapture log;
    EXPECT_FALSE(obj->sendMessage("Missing"));
    EXPECT_TRUE(log.contains("No operation Missing on C"));
    EXPECT_FALSE(obj->sendMessage("Say", 4));
    EXPECT_TRUE(obj->sendMessage("Say", std::string("hi")));
    EXPECT_EQ(c->lastText, "hi");
}

// Checked references read as null once their target is freed, however it went: destroyed
// itself, with its parent, or as a component destroyed on its own.
namespace {
struct Plain : bv::Component {};
} // namespace

TEST(Refs, ReadNullOnceTheirTargetIsFreed) {
    bv::Engine engine;
    engine.scenes().createScene("S");
    bv::GameObject* parent = bv::GameObject::create("parent");
    bv::GameObject* child = bv::GameObject::create("child", &parent->transform());
    bv::GameObject* other = bv::GameObject::create("other");
    auto* part = other->addComponent<Plain>();
    bv::Ref<bv::GameObject> toParent = parent, toChild = child, toOther = other;
    bv::Ref<bv::Component> toPart = part;
    EXPECT_EQ(toChild.get(), child);

    // The targets stay until the step ends, so references still read them before that. The child
    // goes with its parent, while part goes alone and leaves its owner alive.
    bv::GameObject::destroy(parent);
    other->destroyComponent(part);
    EXPECT_EQ(toChild.get(), child) << "still there until the end of the frame";
    engine.step();
    EXPECT_EQ(toParent.get(), nullptr);
    EXPECT_EQ(toChild.get(), nullptr);
    EXPECT_EQ(toPart.get(), nullptr);
    // expired tells a freed target from a reference that never had one: both read null, but only
    // the first is expired.
    EXPECT_TRUE(toChild.expired());
    EXPECT_EQ(toOther.get(), other);
    bv::Ref<bv::GameObject> none;
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_FALSE(none.expired());
}
