// Driving the chosen dinosaur: meals at the feeding spots, the flyers' descent, and fights.

#include "tests/world/WorldFixture.h"

namespace bvtest {
namespace {

class Feeding : public WorldScene {
protected:
    bv::Vec3 at(const char* name) { return bv::GameObject::find(name)->transform().position(); }
    bv::Transform& arrow() { return bv::GameObject::find("DestArrow")->transform(); }
    // chooses k, puts it `away` from a spot (on the side away from the food) and holds it there
    void standNear(int k, const char* spot, float away) {
        choose(k);
        bv::Vec3 s = at(spot);
        place(k, s + bv::Vec3{0, 0, -away});
        arrow().setPosition(dino(k).transform().position());
    }
};

TEST_F(Feeding, EatButtonTogglesAndAMealResetsItsCounter) {
    open({5});
    navi().SetIsEat();
    EXPECT_TRUE(navi().isEat);
    navi().SetIsEat();
    EXPECT_FALSE(navi().isEat);

    // a whole meal, from the tap on the food: walk there, eat 5 seconds, walk back
    standNear(5, "GrassSpot", 2.0f);
    bv::Vec3 stood = dino(5).transform().position();
    navi().SetIsEat();
    world->tap(onScreen(*bv::GameObject::find("food_grass"), 0.2f));
    ASSERT_NEAR(brimvale::groundDistance(arrow().position(), at("GrassSpot")), 0, 1e-3f);
    int frames = 0;
    while (state(5) != 0.5f && frames++ < 600)
        world->step();
    ASSERT_LT(frames, 600) << "never reached the grass";
    EXPECT_LT(bv::distance(dino(5).transform().position(), at("GrassSpot")), 0.7f);
    EXPECT_TRUE(active("EatCamGrass"));
    world->stepSeconds(4.5f);
    EXPECT_FLOAT_EQ(state(5), 0.5f);
    EXPECT_TRUE(navi().isEat);
    world->stepSeconds(0.6f);
    EXPECT_FALSE(navi().isEat);
    EXPECT_EQ(navi().eatFlag, 0);
    EXPECT_FALSE(active("EatCamGrass"));
    EXPECT_NEAR(brimvale::groundDistance(arrow().position(), stood), 0, 0.1f);
    world->stepSeconds(6);
    EXPECT_LT(brimvale::groundDistance(dino(5).transform().position(), stood), 0.05f);
    EXPECT_EQ(state(5), 0);
    EXPECT_EQ(navi().tempTime, 0);
    navi().SetIsEat(); // the first press after the meal switches eat mode on again
    EXPECT_TRUE(navi().isEat);
}

TEST_F(Feeding, GrassIsReachedWithinSevenTenthsMeatWithinHalf) {
    struct Case {
        int dino;
        const char* spot;
        float away;
        bool eats;
    } cases[] = {{5, "GrassSpot", 0.6f, true},
                 {5, "GrassSpot", 0.8f, false},
                 {11, "MeatSpot", 0.4f, true},
                 {11, "MeatSpot", 0.6f, false}};
    open({5, 11});
    for (const Case& c : cases) {
        navi().SetInitEat();
        standNear(c.dino, c.spot, c.away);
        navi().SetIsEat();
        world->step(2);
        EXPECT_EQ(state(c.dino) == 0.5f, c.eats) << c.dino << " at " << c.away;
        navi().SetInitEat();
        world->step();
    }
}

TEST_F(Feeding, FlyersComeDownToTheMeatAndRiseAgain) {
    for (int flyer : {12, 19}) { // Pteranodon, Microraptor
        SCOPED_TRACE(flyer);
        world.reset();
        brimvale::resetAppState();
        open({flyer});
        standNear(flyer, "MeatSpot", 1.5f);
        EXPECT_FLOAT_EQ(agent(flyer).baseOffset, 1.5f);
        navi().SetIsEat();
        world->tap(onScreen(*bv::GameObject::find("food_meat"), 0.15f));
        EXPECT_TRUE(cam().isStartToEat);
        world->stepSeconds(1.5f);
        EXPECT_LT(agent(flyer).baseOffset, 1.5f - 0.3f);
        int frames = 0;
        while (navi().GetIsEat() && frames++ < 1800)
            world->step();
        ASSERT_LT(frames, 1800) << "the meal never ended";
        float low = agent(flyer).baseOffset;
        EXPECT_GE(low, 0.1f - 0.02f);
        EXPECT_LT(low, 0.5f);
        world->stepSeconds(1.5f); // still down: the rise waits 2 seconds after the meal
        EXPECT_TRUE(cam().isStartToEat);
        world->stepSeconds(1.0f);
        EXPECT_FALSE(cam().isStartToEat);
        world->stepSeconds(0.5f);
        EXPECT_GT(agent(flyer).baseOffset, low + 0.1f);
    }
}

TEST_F(Feeding, TheFirstFightWaitsASecondThenEndsAndTheNextAnimatesAtOnce) {
    open({11, 14});
    choose(11);
    place(11, {0, 7, -6});
    place(14, {0.6f, 7, -6});
    world->step();
    navi().SetIsAttack();
    EXPECT_EQ(navi().GetTempFlag(), 11);
    // with the current number still the attacker's own, nothing is staged
    navi().SetDestPosition(dino(14).transform().position());
    world->step(10);
    EXPECT_FALSE(active("WorldInterface/FightBoard"));

    world->tap(onScreen(dino(14), 0.2f));
    EXPECT_EQ(brimvale::PublicValue::DinoNumber, 14);
    world->step(5);
    EXPECT_TRUE(active("WorldInterface/FightBoard"));
    EXPECT_TRUE(active("FightCamera"));
    EXPECT_FLOAT_EQ(state(11), 0); // attack mode has been on for less than a second
    world->stepSeconds(1);
    EXPECT_FLOAT_EQ(state(11), 0.75f);
    EXPECT_FLOAT_EQ(state(14), 0.75f);
    // they face each other
    bv::Vec3 d = dino(14).transform().position() - dino(11).transform().position();
    d.y = 0;
    EXPECT_GT(bv::dot(dino(11).transform().forward(), d.normalized()), 0.95f);

    world->stepSeconds(4.2f); // the fight ends by itself
    EXPECT_FALSE(active("WorldInterface/FightBoard"));
    EXPECT_FALSE(active("FightCamera"));
    EXPECT_FALSE(navi().isAttack);
    EXPECT_TRUE(dino(14).getComponent<brimvale::Dino_AI>()->ai);
    EXPECT_EQ(brimvale::PublicValue::DinoNumber, 11);

    // a second fight: attack mode has been on for more than a second in all
    place(14, dino(11).transform().position() + bv::Vec3{0.6f, 0, 0});
    navi().SetIsAttack();
    world->tap(onScreen(dino(14), 0.2f));
    world->step(3);
    EXPECT_FLOAT_EQ(state(11), 0.75f);
}

} // namespace
} // namespace bvtest
