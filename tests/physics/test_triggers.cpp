/*
 * Checks when trigger enter and exit events are sent, to whom, and how often. A logging component
 * on each side writes its calls as short strings into one list shared by the whole process, and
 * the tests run frames, then take and clear that list to see what happened since the last look.
 * The setup places a trigger box at the origin and a smaller kinematic body well outside it, so
 * each test begins without contact.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "engine/physics/SphereCollider.h"
#include "tests/physics/PhysicsFixture.h"

using namespace bv;
using bvtest::PhysicsFixture;

namespace {

// A function-local static, so it outlives each test; the fixture's setup clears it before placing
// anything.
std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
}

// records "<own object>+<other's object>:<tag>" on enter and "-" on exit
struct TriggerLog : Component {
    void onTriggerEnter(Collider& other) override {
        events().push_back(gameObject().name() + "+" + other.gameObject().name() + ":" +
                           other.gameObject().tag());
    }
    void onTriggerExit(Collider& other) override {
        events().push_back(gameObject().name() + "-" + other.gameObject().name());
    }
};

struct TriggerTest : PhysicsFixture {
    BoxCollider* chest = nullptr;
    GameObject* dino = nullptr;
    void SetUp() override {
        // The base setup must come first, because box() and create() below need its engine and
        // scene.
        PhysicsFixture::SetUp();
        events().clear();
        chest = box("Chest", {0, 0, 0}, {1, 1, 1});
        chest->isTrigger = true;
        chest->gameObject().addComponent<TriggerLog>();
        dino = GameObject::create("Dino");
        dino->setTag("Dino");
        dino->transform().setPosition({5, 0, 0});
        dino->addComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
        auto* rb = dino->addComponent<Rigidbody>();
        // Kinematic, so the body stays where a test puts it and does not fall out of the trigger.
        rb->isKinematic = true;
        dino->addComponent<TriggerLog>();
    }
    // sorted: the two sides of one contact may hear of it in either order
    std::vector<std::string> take() {
        auto e = events();
        events().clear();
        std::sort(e.begin(), e.end());
        return e;
    }
};

} // namespace

TEST_F(TriggerTest, EnterOnceWhileInsideThenExitOnce) {
    steps(3);
    EXPECT_TRUE(take().empty());
    // At x = 0.3 the body covers 0.05 to 0.55, which overlaps the chest's -0.5 to 0.5.
    dino->transform().setPosition({0.3f, 0, 0});
    steps(2);
    // One contact gives two lines, as both objects carry a log. The chest has no tag set and
    // reports as Untagged.
    EXPECT_EQ(take(), (std::vector<std::string>{"Chest+Dino:Dino", "Dino+Chest:Untagged"}));
    for (int i = 0; i < 5; ++i) {
        dino->transform().translate({0, 0.01f, 0});
        engine.step();
    }
    EXPECT_TRUE(take().empty()) << "moving inside reports nothing more";
    dino->transform().setPosition({5, 0, 0});
    steps(2);
    EXPECT_EQ(take(), (std::vector<std::string>{"Chest-Dino", "Dino-Chest"}));
}

TEST_F(TriggerTest, EventsComeFromTheFixedStepOnly) {
    dino->transform().setPosition({0, 0, 0});
    struct Probe : Component {
        bool sawOutside = false;
        void onTriggerEnter(Collider&) override {
            if (!Engine::current().inFixedStep())
                sawOutside = true;
        }
    };
    // The probe checks the engine's state inside the callback itself, since by the time the steps
    // return the frame is over.
    auto* probe = chest->gameObject().addComponent<Probe>();
    steps(3);
    EXPECT_FALSE(take().empty());
    EXPECT_FALSE(probe->sawOutside);
}

TEST_F(TriggerTest, DisablingOrDestroyingEndsTheContactAtOnce) {
    dino->transform().setPosition({0, 0, 0});
    steps(2);
    // Discards the enter events so that only the exits remain to be compared.
    take();
    dino->getComponent<BoxCollider>()->setEnabled(false);
    // No frame has run since the collider was disabled, so the exit is sent from within the call
    // itself.
    EXPECT_EQ(take(), (std::vector<std::string>{"Chest-Dino", "Dino-Chest"}));
    dino->getComponent<BoxCollider>()->setEnabled(true);
    steps(2);
    EXPECT_EQ(take().size(), 2u) << "enters again";
    // Destroying the trigger must tell the surviving side as well. The list is read before another
    // frame, and the steps afterwards must not report the same exit twice.
    GameObject::destroy(&chest->gameObject());
    auto e = take();
    EXPECT_EQ(e.size(), 2u);
    EXPECT_NE(std::find(e.begin(), e.end(), "Dino-Chest"), e.end());
    steps(2);
    EXPECT_TRUE(take().empty());
}

TEST_F(TriggerTest, SceneryWithoutABodyStaysSilent) {
    // Neither the rock nor the chest has a Rigidbody, so their overlap must not produce an event,
    // even though both have a log.
    BoxCollider* rock = box("Rock", {0, 0, 0}, {3, 0.2f, 3}); // lies in the trigger
    rock->gameObject().addComponent<TriggerLog>();
    steps(3);
    EXPECT_TRUE(take().empty());
}

TEST_F(TriggerTest, ChildColliderOfABodyReportsToTheBodysObjectToo) {
    // a falling carrier whose coin touches the terrain volume
    GameObject* terrain = GameObject::create("Terrain");
    terrain->setTag("Terrain");
    terrain->transform().setPosition({0, -10, 0});
    auto* t = terrain->addComponent<BoxCollider>();
    // The top of this volume is at y = -9.5 and it reaches to 10 along x and z, so the coin comes
    // down over its corner.
    t->size = {20, 1, 20};
    t->isTrigger = true;
    GameObject* carrier = GameObject::create("Carrier");
    carrier->transform().setPosition({10, -8, 10});
    carrier->addComponent<Rigidbody>()->useGravity = true;
    carrier->addComponent<TriggerLog>();
    // The carrier has no collider of its own; the contact comes from this child, yet the log on
    // the body's object must hear of it.
    GameObject* coin = GameObject::create("Coin", &carrier->transform());
    coin->addComponent<SphereCollider>()->radius = 0.3f;
    // The coin's lowest point starts at -8.3, so it has 1.2 units to fall, which one second of
    // gravity covers.
    steps(60);
    auto e = take();
    EXPECT_NE(std::find(e.begin(), e.end(), "Carrier+Terrain:Terrain"), e.end());
    EXPECT_EQ(std::count(e.begin(), e.end(), "Carrier+Terrain:Terrain"), 1);
}

TEST_F(TriggerTest, HandlerThatDestroysTheOtherObjectIsSafe) {
    struct Eater : Component {
        // Destroys the other object while the physics is still delivering the enter event for it.
        void onTriggerEnter(Collider& other) override { GameObject::destroy(&other.gameObject()); }
    };
    chest->gameObject().addComponent<Eater>();
    dino->transform().setPosition({0, 0, 0});
    steps(3);
    EXPECT_EQ(GameObject::find("Dino"), nullptr);
    auto e = take();
    // The chest must still get its exit, or it would go on counting an object that no longer
    // exists.
    EXPECT_NE(std::find(e.begin(), e.end(), "Chest-Dino"), e.end()) << "the eaten one left";
    steps(2);
    EXPECT_TRUE(take().empty());
}
