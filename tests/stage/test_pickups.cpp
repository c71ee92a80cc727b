// Chests, coins, traps, gas leaks and the small helpers, touched through real trigger contacts.

#include "app/stage/AlphaBetRotation.h"
#include "app/stage/AlphabetSetting.h"
#include "app/stage/CoinEvent.h"
#include "app/stage/DestroyAuto.h"
#include "app/stage/GameManager.h"
#include "app/stage/GasLeakEvent.h"
#include "app/stage/TrapEvent.h"
#include "app/stage/TreasureChestEvent.h"
#include "app/stage/WalkPlayer.h"
#include "engine/anim/Animation.h"
#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "tests/stage/StageFixture.h"

using namespace brimvale;

namespace bvtest {
namespace {

// Puts the stage's pickups and small helpers into a running engine and checks what a touch leaves
// behind. Balls wait at a point 50 units up, are moved onto a trigger and away again, and each
// move lets frames run so that the physics contact is handled before the checks. Results are read
// from component state, from the captured log and from a count of named root objects, which is how
// spawned effects show up. Time is counted in frames, 60 to the second, so the moves themselves
// use up part of each timed span.
class Pickups : public StageFixture {
protected:
    // a kinematic ball that touches what it is moved into
    bv::GameObject* ball(const std::string& tag, bv::Vec3 at) {
        bv::GameObject* b = bv::GameObject::create("Ball");
        b->setTag(tag);
        b->transform().setPosition(at);
        auto* rb = b->addComponent<bv::Rigidbody>();
        // Kinematic and without gravity, the ball stays exactly where it is put: it doesn't fall
        // between two checks and isn't pushed off by what it overlaps.
        rb->isKinematic = true;
        rb->useGravity = false;
        b->addComponent<bv::SphereCollider>()->radius = 0.2f;
        return b;
    }
    // Setting the position alone is not enough; the two frames let the physics notice the new
    // overlap, or the end of the old one, before the caller checks. Timed tests have to add these
    // two frames for each move.
    void moveTo(bv::GameObject* b, bv::Vec3 at) {
        b->transform().setPosition(at);
        frames(2);
    }
    // Looks at the root objects of each loaded scene, so an effect is found whichever scene it was
    // spawned in, but a child of that name is not counted. Objects already marked destroyed are
    // left out even if the scene still lists them.
    int count(const std::string& name) {
        int n = 0;
        for (bv::Scene* s : engine->scenes().scenes())
            for (bv::GameObject* r : s->rootObjects())
                if (r->name() == name && !r->isDestroyed())
                    ++n;
        return n;
    }
    const bv::Vec3 away{0, 50, 0};
};

TEST_F(Pickups, AnOpenChestTouchedAgainOnlySparklesAndPlaysItsSecondSound) {
    openStage(0);
    auto* m = object("Manager")->getComponent<GameManager>();
    TreasureChestEvent* chest =
        object("Items/Items_A")->getComponentsInChildren<TreasureChestEvent>()[0];
    // Measured along the chest's own up, because a chest need not stand along the world's y axis.
    bv::Vec3 at = chest->transform().position() + chest->transform().up() * 0.25f;
    bv::GameObject* stranger = ball("Untagged", away);
    moveTo(stranger, at);
    EXPECT_FALSE(chest->isOpen()) << "only the dinosaur opens chests";
    EXPECT_EQ(count("Sparkle"), 0);
    // The stranger leaves before the dinosaur arrives, so the contact that opens the chest can
    // only be the dinosaur's.
    moveTo(stranger, away);

    bv::GameObject* dino = ball("Dino", away);
    moveTo(dino, at);
    ASSERT_TRUE(chest->isOpen());
    auto* source = chest->getComponent<bv::AudioSource>();
    EXPECT_EQ(source->clip(), chest->Efsound[0]);
    EXPECT_TRUE(chest->getComponent<bv::Animation>()->isPlaying("Ani01"));
    EXPECT_TRUE(chest->effect02->activeSelf());
    EXPECT_EQ(count("Sparkle"), 1);
    EXPECT_EQ(count("Letter_A"), 1);
    // One flag for each chest of stage A: opening this one sets index 0 and leaves the other two
    // alone.
    EXPECT_EQ(m->gameCheckList, (std::vector<bool>{true, false, false}));

    moveTo(dino, away);
    moveTo(dino, at);
    EXPECT_EQ(source->clip(), chest->Efsound[1]);
    EXPECT_TRUE(source->isPlaying());
    // Both sparkles are alive here, as the first is only a few frames old and has not removed
    // itself yet.
    EXPECT_EQ(count("Sparkle"), 2);
    EXPECT_EQ(count("Letter_A"), 1) << "no second letter";
    EXPECT_EQ(m->gameCheckList, (std::vector<bool>{true, false, false}));
    seconds(1.5f);
    EXPECT_EQ(count("Sparkle"), 0) << "effects remove themselves";
}

// Opens the chest by a direct call, since only the letter's pose matters here. Directions are
// compared with the chest's up through dot products, so the checks hold however the chest is
// tilted.
TEST_F(Pickups, TheRaisedLetterStandsUpAboveTheChestAndSpins) {
    openStage(0);
    TreasureChestEvent* chest =
        object("Items/Items_A")->getComponentsInChildren<TreasureChestEvent>()[0];
    chest->TriggerEvent();
    frames(1);
    bv::GameObject* letter = nullptr;
    for (bv::GameObject* r : engine->scenes().activeScene()->rootObjects())
        if (r->name() == "Letter_A")
            letter = r;
    ASSERT_NE(letter, nullptr);
    // The letter's root takes the chest's rotation and then a quarter turn about x. Its child Spin
    // has to undo that turn, otherwise the check on Spin's up below would fail.
    bv::Quat want = chest->transform().rotation() * bv::Quat::euler(90, 0, 0);
    EXPECT_LT(bv::angle(letter->transform().rotation(), want), 0.1f);
    bv::Transform* spin = letter->transform().find("Spin");
    ASSERT_NE(spin, nullptr);
    EXPECT_GT(bv::dot(spin->up(), chest->transform().up()), 0.999f) << "upright on the chest";
    bv::Quat before = spin->localRotation();
    frames(60);
    EXPECT_NEAR(bv::angle(before, spin->localRotation()), 40, 1) << "40 degrees a second";
    bv::Vec3 rise = spin->find("Rise")->position() - chest->transform().position();
    EXPECT_GT(bv::dot(rise, chest->transform().up()), 0.7f) << "the letter has risen";
}

// One snap for each ball in each round, whatever its tag and even while the other ball is still
// inside: 2 after round 1, 4 after round 2. The sum only works while the first snaps still exist;
// the second check comes 12 frames, 0.2 s, after the start.
TEST_F(Pickups, ATrapReactsToEveryObjectEachTime) {
    engine->scenes().createScene("Traps");
    bv::GameObject* trap = bv::GameObject::create("Trap");
    trap->addComponent<bv::SphereCollider>()->isTrigger = true;
    trap->addComponent<TrapEvent>()->effect01 = "StageTrapSnap";
    bv::GameObject* a = ball("Untagged", away);
    bv::GameObject* b = ball("Dino", away);
    for (int round = 1; round <= 2; ++round) {
        moveTo(a, {0, 0, 0});
        moveTo(b, {0.1f, 0, 0});
        EXPECT_EQ(count("TrapSnap"), 2 * round);
        moveTo(a, away);
        moveTo(b, away);
    }
}

// Both touches must act, but the removal keeps the first touch's deadline. Counting frames from
// the first move, the second touch falls in frame 15, the coin is still there after 26 and gone
// after 32, about 0.53 s. A timer restarted by the second touch would run until about frame 45.
TEST_F(Pickups, ACoinTouchedTwiceInHalfASecondSparklesTwiceAndGoesHalfASecondAfterTheFirst) {
    engine->scenes().createScene("Coins");
    bv::GameObject* coin = bv::SceneLoader::instantiate("StageCoin");
    coin->transform().setPosition({0, 0, 0});
    bv::GameObject* dino = ball("Dino", away);
    frames(1);
    bv::Quat before = coin->transform().rotation();
    frames(60);
    EXPECT_NEAR(bv::angle(before, coin->transform().rotation()), 50, 1) << "50 degrees a second";

    moveTo(dino, {0, 0, 0});
    auto* source = coin->getComponent<bv::AudioSource>();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FALSE(coin->getComponent<bv::MeshRenderer>()->enabled()) << "the coin vanishes";
    moveTo(dino, away);
    frames(10);
    // Read just before the second touch: a sound that simply played on would show a later time
    // afterwards, a restarted one an earlier time.
    double played = source->time();
    moveTo(dino, {0, 0, 0}); // about 0.23 s after the first touch
    EXPECT_LT(source->time(), played) << "the sound starts again";
    EXPECT_EQ(count("CoinFlash"), 2);
    frames(10); // 0.43 s after the first touch
    EXPECT_EQ(count("Coin"), 1);
    frames(6); // past 0.5 s after the first touch, well before 0.5 s after the second
    EXPECT_EQ(count("Coin"), 0);
}

TEST_F(Pickups, AFallingCoinLandsGivesUpItsCoinAndTheCoinBobsForever) {
    openStage(3); // D has a falling coin
    std::vector<WalkPlayer*> carriers;
    for (auto* w : object("Items/Items_D")->getComponentsInChildren<WalkPlayer>())
        carriers.push_back(w);
    ASSERT_FALSE(carriers.empty());
    bv::GameObject* carrier = &carriers[0]->gameObject();
    CoinEvent* coin = carrier->transform().child(0)->gameObject().getComponent<CoinEvent>();
    ASSERT_NE(coin, nullptr);
    // the carrier lets go of its coin on landing and is removed at the end of that frame
    for (int i = 0; i < 400 && coin->transform().parent() == &carrier->transform(); ++i)
        frames(1);
    ASSERT_EQ(coin->transform().parent(), nullptr) << "the carrier reached the ground";
    frames(1);
    // Compares with the number taken before the fall, so exactly one carrier, the watched one, may
    // have landed by now.
    EXPECT_EQ(object("Items/Items_D")->getComponentsInChildren<WalkPlayer>().size(),
              carriers.size() - 1);
    // Taken once, after the landing. The heights are projections onto this fixed direction, so the
    // bob can be measured wherever on the round ground the coin came down.
    bv::Vec3 up = coin->transform().up();
    EXPECT_NEAR(coin->transform().position().length(), 5.3f, 0.3f) << "just above the ground";
    std::vector<float> heights; // along the coin's own up
    for (int f = 0; f < 240; ++f) {
        frames(1);
        heights.push_back(bv::dot(coin->transform().position(), up));
    }
    auto [low, high] = std::minmax_element(heights.begin(), heights.end());
    EXPECT_NEAR(*high - *low, 0.1f, 0.005f) << "0.1 units along its own up";
    // heights[0] is one frame after the landing: the top 1 s after it, the bottom 2 s after it
    EXPECT_NEAR(*std::max_element(heights.begin() + 56, heights.begin() + 62), *high, 0.002f)
        << "there in one second";
    // The window covers indexes 116 to 121, so the lowest point may come a frame or two early or
    // late without failing the test.
    EXPECT_NEAR(*std::min_element(heights.begin() + 116, heights.begin() + 122), *low, 0.002f)
        << "and back in one more";
    // Steps of 17 give eight starting points from 0 to 119, spread over the bob. Each is compared
    // with the sample 120 frames, one full up and down, later; the last pair is 119 and 239, the
    // final sample.
    for (size_t f = 0; f + 120 < heights.size(); f += 17)
        EXPECT_NEAR(heights[f], heights[f + 120], 0.002f) << "and back in one more, over and over";
}

// Two carriers that must survive the ground: with item off the landing is ignored and the coin
// stays a child; with item on but no coin to release, the carrier logs an error and stays.
TEST_F(Pickups, ACarrierOutOfItemModeIgnoresTheGroundAndOneWithoutACoinSaysSo) {
    engine->scenes().createScene("Carriers");
    bv::GameObject* ground = bv::GameObject::create("Terrain");
    ground->setTag("Terrain");
    ground->addComponent<bv::SphereCollider>()->isTrigger = true;
    bv::LogCapture log;
    bv::GameObject* plain = ball("Untagged", away);
    plain->addComponent<WalkPlayer>()->item = false;
    bv::GameObject::create("Coin", &plain->transform())->addComponent<CoinEvent>();
    bv::GameObject* empty = ball("Untagged", away);
    // ball() gives its objects the same name, and the expected log line ends in the carrier's
    // name, so this one needs its own.
    empty->setName("EmptyCarrier");
    empty->addComponent<WalkPlayer>()->item = true;
    moveTo(plain, {0, 0, 0});
    moveTo(empty, {0, 0, 0.1f});
    EXPECT_FALSE(plain->isDestroyed());
    EXPECT_EQ(plain->transform().childCount(), 1u);
    EXPECT_FALSE(empty->isDestroyed());
    EXPECT_TRUE(log.contains("코인 에러 : EmptyCarrier"));
}

TEST_F(Pickups, AGasLeakPuffsEveryTenSecondsForThreeSeconds) {
    engine->scenes().createScene("Gas");
    bv::GameObject* leak = bv::SceneLoader::instantiate("StageGasLeak");
    auto* source = leak->getComponent<bv::AudioSource>();
    frames(2);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(count("GasPuff"), 1);
    // Running time is now about 3.13 s, just past the three seconds of sound. The later steps
    // reach 9.83 s and 10.23 s, which brackets the next puff at ten seconds.
    seconds(3.1f);
    EXPECT_FALSE(source->isPlaying());
    seconds(6.7f); // 9.8 s
    EXPECT_FALSE(source->isPlaying());
    seconds(0.4f); // 10.2 s
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(Pickups, WithoutAManagerTheGroupRegistersNothingAndSaysSo) {
    engine->scenes().createScene("Lonely");
    bv::LogCapture log;
    bv::GameObject* group = bv::GameObject::create("Group");
    // Kept inactive while the chest is added to the list, so that the list is complete before the
    // group comes alive with setActive(true).
    group->setActive(false);
    auto* setting = group->addComponent<AlphabetSetting>();
    bv::GameObject* chest = bv::SceneLoader::instantiate("StageChest", &group->transform());
    setting->AlphabetSet.push_back(chest->getComponent<TreasureChestEvent>());
    group->setActive(true);
    frames(2);
    // Counted before the chest is opened below, so nothing that call may log enters the number.
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.contains("메니저 연결 안됨"));
    chest->getComponent<TreasureChestEvent>()->TriggerEvent(); // opens, hands over nothing
    EXPECT_TRUE(chest->getComponent<TreasureChestEvent>()->isOpen());
}

// 0.45 s falls short of the set 0.5 s and 0.55 s in total is past it. The last check goes by name,
// because the pointer must not be used once the object is gone.
TEST_F(Pickups, DestroyAutoRemovesItsObjectAfterItsTime) {
    engine->scenes().createScene("Timers");
    bv::GameObject* obj = bv::GameObject::create("Short");
    obj->addComponent<DestroyAuto>()->time = 0.5f;
    seconds(0.45f);
    EXPECT_FALSE(obj->isDestroyed());
    seconds(0.1f);
    EXPECT_EQ(count("Short"), 0);
}

} // namespace
} // namespace bvtest
