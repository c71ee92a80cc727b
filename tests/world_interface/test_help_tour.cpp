// The guided help tour in the real world scene: each help button drives the world's own
// operations, the tour blocks the world's input, and its end is stored.

#include "app/menu/BtnHelpEvent.h"
#include "app/world/ButtonToggleManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HitArea.h"
#include "engine/ui/UIImage.h"
#include "tests/world/WorldFixture.h"

namespace bvtest {
namespace {

// Runs the tour by clicking its buttons in code. The index into helpBtn is also the step number
// that the tests use.
class HelpTour : public WorldScene {
protected:
    // Set by openWithTour() and owned by the scene; not to be used once the world is reset or the
    // tour has removed its object.
    brimvale::HelpManager* help = nullptr;

    // The world as the loading scene leaves it: started, then HelpStart called.
    void openWithTour(std::initializer_list<int> dinos, int width = 1280, int height = 720) {
        for (int d : dinos)
            brimvale::PublicValue::OnDinos[size_t(d)] = 1;
        brimvale::PublicValue::MultiNarration = 2;
        world = std::make_unique<brimvale::WorldRunner>();
        ASSERT_TRUE(world->ok());
        world->step();
        // The size is set before HelpStart, since the overlay's balance is expected to follow it.
        bv::Screen::setSize(width, height);
        ASSERT_TRUE(brimvale::HelpManager::helpMode) << "the world starts with its input held";
        help = bv::GameObject::find("HelpManager")->getComponent<brimvale::HelpManager>();
        help->HelpStart();
        world->step();
    }
    bool shown(int k) { return help->helpBtn[size_t(k)]->activeSelf(); }
    // Gives the index of the one visible button, -1 for none and -2 for two or more, so comparing
    // with an index also proves that the others are hidden.
    int shownButton() {
        int found = -1;
        for (int k = 0; k < int(help->helpBtn.size()); ++k)
            if (shown(k))
                found = found == -1 ? k : -2;
        return found;
    }
    // Clicks the button's event directly, without a screen tap, and then lets one frame pass. It
    // does not check that the button is visible.
    void press(int k) {
        help->helpBtn[size_t(k)]->getComponent<brimvale::BtnHelpEvent>()->Click();
        world->step();
    }
    brimvale::ButtonToggleManager& panel() {
        return *bv::GameObject::find("WorldInterface/ActionButtons")
                    ->getComponent<brimvale::ButtonToggleManager>();
    }
};

TEST_F(HelpTour, ACompletedTourRemovesTheOverlayAndFreesTheWorld) {
    // The same key and value that the last step of the tour stores, set before the world opens.
    bv::Prefs::setInt("helpmode", 1);
    openWithTour({5});
    EXPECT_FALSE(brimvale::HelpManager::helpMode);
    EXPECT_EQ(bv::GameObject::find("HelpManager"), nullptr);
    world->tap(onScreen(dino(5)));
    EXPECT_TRUE(cam().isSelected) << "taps reach the world again";
}

TEST_F(HelpTour, TheWholeTourDrivesTheWorldAndOpensTheStageGame) {
    openWithTour({5});
    EXPECT_TRUE(brimvale::HelpManager::helpMode);
    EXPECT_TRUE(help->helpCanvas->activeSelf());
    EXPECT_EQ(shownButton(), 0);
    for (bv::HitArea* h : help->colliderArray)
        EXPECT_FALSE(h->enabled()) << "only the overlay can be touched";
    // With an empty list the loop above would pass without checking anything.
    EXPECT_FALSE(help->colliderArray.empty());
    // (the overlay set aside, so the tap lands on the world and not on a help button)
    help->helpCanvas->setActive(false);
    world->tap(onScreen(dino(5)));
    help->helpCanvas->setActive(true);
    EXPECT_FALSE(cam().isSelected) << "the world ignores taps during the tour";

    press(0);
    EXPECT_TRUE(cam().isSelected);
    // Only dinosaur 5 was opened, but the tour always works with number 11.
    EXPECT_EQ(brimvale::PublicValue::DinoNumber, 11);
    EXPECT_TRUE(dino(11).activeSelf()) << "the tour's dinosaur takes part, owned or not";
    EXPECT_TRUE(bv::GameObject::find("SelectRing")->getComponent<bv::MeshRenderer>()->enabled())
        << "the ring shows under the chosen one";
    EXPECT_EQ(shownButton(), 1);

    press(1);
    EXPECT_TRUE(cam().isDetail);
    EXPECT_TRUE(panel().detailBS->activeSelf());
    EXPECT_EQ(shownButton(), -1);
    // 2.3 seconds is just short of the wait, and the further 0.3 makes 2.6, just past it.
    world->stepSeconds(2.3f);
    EXPECT_FALSE(shown(2)) << "the next button waits 2.5 seconds";
    world->stepSeconds(0.3f);
    EXPECT_EQ(shownButton(), 2);
    press(2);
    // Closing the detail view has a wait as well, so button 3 is looked for only after 2.6
    // seconds.
    world->stepSeconds(2.6f);
    EXPECT_FALSE(panel().detailBS->activeSelf());
    EXPECT_EQ(shownButton(), 3);

    press(3);
    EXPECT_TRUE(navi().isMove);
    EXPECT_TRUE(panel().moveBS->activeSelf());
    press(4);
    // The arrow need only land within half a unit of the tour's walk point.
    EXPECT_NEAR(
        bv::distance(bv::GameObject::find("DestArrow")->transform().position(), help->walkPoint), 0,
        0.5f);
    EXPECT_EQ(shownButton(), 5);
    // Steps 3 and 5 switch move mode on and off, so it is off again before step 6 starts eating.
    press(5);
    EXPECT_FALSE(navi().isMove);
    press(6);
    EXPECT_TRUE(navi().isEat);
    EXPECT_TRUE(panel().eatBS->activeSelf());
    EXPECT_EQ(shownButton(), 7);

    // step 7 sends it to the food; the last button waits for the meal to end
    press(7);
    float waited = 0;
    bool sawEating = false;
    // Counts simulated time at 60 frames a second and gives up after 60 seconds, so a meal that
    // never ends cannot hang the test.
    while (!shown(9) && waited < 60) {
        const bool eatingBefore = navi().isEat;
        world->step();
        waited += 1.0f / 60;
        // The state is read every frame because eating may be over by the time the button appears.
        sawEating = sawEating || brimvale::dinoState(&dino(11)) == 0.5f;
        // The button may not appear before one second, nor while eat mode is on. After 1.05
        // seconds, a hidden button with eat mode off is a failure too, which ties the button to
        // the very frame the meal ends.
        if (shown(9)) {
            EXPECT_FALSE(navi().isEat);
            EXPECT_GE(waited, 1.0f);
            (void)eatingBefore;
        } else if (waited > 1.05f) {
            EXPECT_TRUE(navi().isEat) << "shown in the first frame eat mode is off";
        }
    }
    // Stops here, so the last button is not pressed while it is still hidden.
    ASSERT_TRUE(shown(9)) << "the meal never ended";
    EXPECT_TRUE(sawEating);

    press(9);
    EXPECT_EQ(bv::Prefs::getInt("helpmode"), 1);
    // Together with the step inside press(), this gives the scene change two frames.
    world->step();
    EXPECT_NE(world->engine().scenes().sceneByName("06_Stage"), nullptr);
}

TEST_F(HelpTour, AButtonWithoutSoundStillStepsAndOtherStepsDoNothing) {
    openWithTour({5});
    bv::GameObject* first = help->helpBtn[0];
    first->destroyComponent(first->getComponent<bv::AudioSource>());
    world->step();
    ASSERT_EQ(first->getComponent<bv::AudioSource>(), nullptr);
    for (int step : {-1, 10, 12}) {
        // The name is that of a real button, so only the step number, outside 0 to 9, is wrong.
        help->HelpEvnet("HelpBtn0", step);
        EXPECT_EQ(shownButton(), 0) << step;
        EXPECT_FALSE(cam().isSelected) << step;
    }
    press(0);
    EXPECT_TRUE(cam().isSelected);
    EXPECT_EQ(shownButton(), 1);
}

TEST_F(HelpTour, ALandscapeScreenSetsTheOverlaysBalance) {
    struct Case {
        int width, height;
        // 0.36 is expected when the width is greater than the height, 0.5 in portrait.
        float match;
    };
    for (const Case& c : {Case{1920, 1080, 0.36f}, Case{1080, 1920, 0.5f}}) {
        openWithTour({5}, c.width, c.height);
        EXPECT_FLOAT_EQ(help->helpCanvas->getComponent<bv::Canvas>()->match, c.match) << c.width;
        world.reset();
    }
    // The screen size is global state, so the usual size is restored for later tests.
    bv::Screen::setSize(1280, 720);
}

TEST_F(HelpTour, PicturesFollowTheNarrationLanguage) {
    openWithTour({5});
    brimvale::PublicValue::MultiNarration = 1;
    help->LanguageSet();
    EXPECT_EQ(help->helpimg[3]->sprite, help->helpkr[3]);
    brimvale::PublicValue::MultiNarration = 4;
    help->LanguageSet();
    EXPECT_EQ(help->helpimg[3]->sprite, help->helpjp[3]);
    brimvale::PublicValue::MultiNarration = 7; // no picture set of its own: unchanged
    help->LanguageSet();
    // Language 4 ran just before, so falling back to the first picture set would show up here.
    EXPECT_EQ(help->helpimg[3]->sprite, help->helpjp[3]);
}

} // namespace
} // namespace bvtest
