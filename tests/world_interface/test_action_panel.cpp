// The world's action panel, arrival notices, captions and fight board, in the real world scene.

#include "app/world/ButtonToggleManager.h"
#include "app/world/ButtonsManagerInWorld.h"
#include "app/world/ChangeDinoExplainTextMesh.h"
#include "app/world/ExplainBGSpriteScaler_textMesh.h"
#include "app/world/ManageFight.h"
#include "engine/book/Book.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/HitArea.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextMesh.h"
#include "engine/ui/UIRect.h"
#include "tests/world/WorldFixture.h"

namespace bvtest {
namespace {

// Opens the real world scene and looks objects up by path on each call, so a test may reset and
// reopen the world without holding stale pointers.
class Interface : public WorldScene {
protected:
    void SetUp() override {
        WorldScene::SetUp();
        brimvale::loadDinoContent();
    }
    // Needs an open world: neither the object nor its component is checked before it is
    // dereferenced.
    brimvale::ButtonToggleManager& panel() {
        return *bv::GameObject::find("WorldInterface/ActionButtons")
                    ->getComponent<brimvale::ButtonToggleManager>();
    }
    bv::Button& button(const std::string& name) {
        return *bv::GameObject::find("WorldInterface/ActionButtons/" + name)
                    ->getComponent<bv::Button>();
    }
    // A null collider counts as not usable, so only the EXPECT_TRUE checks prove that a collider
    // exists.
    bool usable(bv::HitArea* h) { return h && h->enabled(); }
    // A missing object gives "(none)", which makes a comparison fail with a readable value; an
    // object that is found must carry a Label.
    std::string text(const std::string& path) {
        bv::GameObject* g = bv::GameObject::find(path);
        return g ? g->getComponent<bv::Label>()->text : "(none)";
    }
};

TEST_F(Interface, EatPressedTwiceAndAfterAMeal) {
    open({5});
    auto& p = panel();
    button("EatButton").press();
    EXPECT_TRUE(p.eatBS->activeSelf());
    EXPECT_TRUE(navi().isEat);
    EXPECT_TRUE(usable(p.eatCollider));
    // The eat collider is left out because it must stay enabled: the second press is what switches
    // eating off again.
    for (bv::HitArea* other : {p.attackCollider, p.moveCollider, p.detailCollider, p.backCollider})
        EXPECT_FALSE(usable(other)) << "only the pressed button stays usable";
    button("EatButton").press();
    EXPECT_FALSE(p.eatBS->activeSelf());
    EXPECT_FALSE(navi().isEat);
    for (bv::HitArea* c :
         {p.attackCollider, p.eatCollider, p.moveCollider, p.detailCollider, p.backCollider})
        EXPECT_TRUE(usable(c));

    // on again, then the meal ends: the panel is reset and the next press switches on again
    button("EatButton").press();
    // Called while the toggle is still on. A reset that hid the highlight but kept the "on" state
    // would make the next press switch off, which the check after that press would catch.
    p.InitBtnToggle();
    EXPECT_FALSE(p.eatBS->activeSelf());
    EXPECT_EQ(p.flag2, 0);
    EXPECT_TRUE(usable(p.backCollider));
    button("EatButton").press();
    EXPECT_TRUE(p.eatBS->activeSelf());

    // while the guided help runs, nothing is made usable again
    brimvale::HelpManager::helpMode = true;
    // The press above left the other colliders disabled. With help mode on, neither this reset nor
    // switching off with the second press may enable them.
    p.InitBtnToggle();
    button("EatButton").press();
    button("EatButton").press();
    EXPECT_FALSE(usable(p.moveCollider));
    // The flag is static and outlives the scene, so it is put back by hand.
    brimvale::HelpManager::helpMode = false;
}

TEST_F(Interface, ArrivalFromTheARModeShowsTheNoticesAndTheDinosaursPage) {
    struct Case {
        int dino;
        bool plantNotice, meatNotice;
        // Pages count from 1 within each book: dinosaur 5 is on page 5 + 1 = 6, dinosaur 15 on
        // page 15 - 9 = 6, and the other book stays on page 1. Dinosaurs 0 and 10 come first in
        // their books and expect neither side notice.
        int plantPage, meatPage;
    };
    // the meat-eaters' book holds dinosaurs 10..19 on pages 1..10
    for (const Case& c :
         {Case{0, false, false, 1, 1}, Case{5, true, false, 6, 1}, Case{10, false, false, 1, 1},
          Case{15, false, true, 1, 6}, Case{19, false, true, 1, 10}}) {
        SCOPED_TRACE(c.dino);
        world.reset();
        brimvale::resetAppState();
        // The arrival values go in after the state reset, which would wipe them, and before
        // open(), because the notices are checked right after it.
        brimvale::PublicValue::bFromARToWorld = true;
        brimvale::PublicValue::DinoNumber = c.dino;
        open({c.dino});
        auto* m = bv::GameObject::find("WorldInterface/InterfaceManager")
                      ->getComponent<brimvale::ButtonsManagerInWorld>();
        // This notice is expected for every arrival; the other two depend on the dinosaur.
        EXPECT_TRUE(m->alart2->activeSelf());
        EXPECT_EQ(m->alart1->activeSelf(), c.plantNotice);
        EXPECT_EQ(m->alart3->activeSelf(), c.meatNotice);
        // The notices are checked at once, the pages only after the world has run for a second.
        world->stepSeconds(1);
        EXPECT_EQ(m->gBook->currentPage(), c.plantPage);
        EXPECT_EQ(m->mBook->currentPage(), c.meatPage);
        // The arrival is used up, so opening the world again later does not count as another one.
        EXPECT_FALSE(brimvale::PublicValue::bFromARToWorld);
    }
    // not from the AR mode: no notice
    world.reset();
    brimvale::resetAppState();
    open({5});
    EXPECT_EQ(bv::GameObject::find("WorldInterface/Notices/ArrivalNotice"), nullptr);
}

TEST_F(Interface, CaptionsFollowTheLanguageAndFightNamesStayKorean) {
    open({3});
    brimvale::PublicValue::DinoNumber = 3;
    struct Case {
        int language;
        // Index into the names: the start of the language's block plus DinoNumber 3. Blocks hold
        // 20 entries and do not follow the language numbers: language 4 starts at 120 (123),
        // language 5 at 60 (63).
        int entry;
    };
    for (const Case& c : {Case{4, 123}, Case{5, 63}, Case{1, 3}, Case{11, 203}}) {
        brimvale::PublicValue::SetMultiText(c.language);
        world->step();
        // Without this, a missing entry and an empty caption would compare as equal.
        ASSERT_FALSE(brimvale::PublicValue::GetDinoNames(c.entry).empty());
        EXPECT_EQ(text("WorldInterface/DinoName/Name"),
                  brimvale::PublicValue::GetDinoNames(c.entry))
            << c.language;
    }
    // 0 selects no block: the captions stay as they were
    const std::string before = text("WorldInterface/DinoName/Name");
    brimvale::PublicValue::SetMultiText(0);
    // The dinosaur changes as well, so a caption that still followed it would show another name.
    brimvale::PublicValue::DinoNumber = 4;
    world->step();
    EXPECT_EQ(text("WorldInterface/DinoName/Name"), before);

    brimvale::PublicValue::SetMultiText(2);
    brimvale::PublicValue::DinoNumber = 11;
    // The first name on the board comes from DinoNumber (11), the second from tempFlag (5). The
    // language is 2, yet both are expected in Korean.
    navi().tempFlag = 5;
    bv::GameObject& board =
        bv::GameObject::find("WorldInterface")->transform().find("FightBoard")->gameObject();
    // Called directly, so the board is filled without stepping the world.
    board.getComponent<brimvale::ManageFight>()->update();
    auto name = [&](const char* n) {
        return board.transform().find(n)->gameObject().getComponent<bv::Label>()->text;
    };
    EXPECT_EQ(name("Dino1"), "티라노사우루스");
    EXPECT_EQ(name("Dino2"), "트리케라톱스");
}

TEST_F(Interface, CaptionBackgroundsFollowTheirTexts) {
    open({3});
    brimvale::PublicValue::SetMultiText(2);
    brimvale::PublicValue::DinoNumber = 3;
    // a 3D caption with a wrapping width, and a background sized from it
    bv::GameObject* mesh = bv::GameObject::create("ExplainMesh");
    auto* textMesh = mesh->addComponent<bv::TextMesh>();
    textMesh->maxWidth = 420.7f;
    mesh->addComponent<brimvale::ChangeDinoExplainTextMesh>();
    // The background is a child of the caption it is sized from, as with the name's background
    // below.
    bv::GameObject* meshBack = bv::GameObject::create("Back", &mesh->transform());
    auto* meshBackRect = meshBack->addComponent<bv::UIRect>();
    meshBack->addComponent<brimvale::ExplainBGSpriteScaler_textMesh>();
    world->step();
    // Language 2 starts at entry 20, so dinosaur 3 reads entry 23.
    EXPECT_EQ(textMesh->text, brimvale::PublicValue::GetDinoExplain(23));
    // The whole part of the width plus 5: 420.7 gives 425, not 425.7.
    EXPECT_FLOAT_EQ(meshBackRect->size.x, 425);

    // the name's background is as wide as the printed name, plus 5
    bv::GameObject* name = bv::GameObject::find("WorldInterface/DinoName/Name");
    auto* back = name->transform().find("Background")->gameObject().getComponent<bv::UIRect>();
    EXPECT_FLOAT_EQ(back->size.x, name->getComponent<bv::Label>()->printedSize().x + 5);
    // Exactly 5 would mean that the name printed with no width, and the check above would still
    // pass.
    EXPECT_GT(back->size.x, 5);
    auto* backImage = back->gameObject().getComponent<bv::Graphic>();
    ASSERT_TRUE(backImage);
    EXPECT_TRUE(backImage->enabled());
    // an empty caption (no caption language) draws no background, not a thin bar
    brimvale::PublicValue::SetMultiText(0);
    // Language 0 leaves captions as they were, so the text has to be emptied by hand; with the
    // language set first, the step does not fill it again.
    name->getComponent<bv::Label>()->text.clear();
    world->step();
    // The width rule alone would give 0 + 5 = 5 here, so the graphic itself must be switched off.
    EXPECT_FALSE(backImage->enabled());
    brimvale::PublicValue::SetMultiText(2);
    world->step();
    EXPECT_TRUE(backImage->enabled()) << "back with the text";
}

TEST_F(Interface, TheExitsGoThroughTheLoadingScene) {
    struct Case {
        const char* button;
        // SceneNumber is not the number in the scene's name: 5 leads to "07_Hologram".
        int sceneNumber;
        const char* scene;
    };
    for (const Case& c : {Case{"GoBackButton", 0, "01_Main"}, Case{"ARButton", 1, "02_AR"},
                          Case{"HologramButton", 5, "07_Hologram"}}) {
        SCOPED_TRACE(c.button);
        world.reset();
        open({3});
        bv::GameObject::find(std::string("WorldInterface/") + c.button)
            ->getComponent<bv::Button>()
            ->press();
        EXPECT_EQ(brimvale::PublicValue::SceneNumber, c.sceneNumber);
        world->step(2);
        EXPECT_NE(world->engine().scenes().sceneByName("04_Loading"), nullptr);
        // Loading takes a varying number of frames; the limit of 200 steps turns a load that never
        // ends into a failure instead of a hang.
        for (int i = 0; i < 200 && !world->engine().scenes().sceneByName(c.scene); ++i)
            world->step();
        EXPECT_NE(world->engine().scenes().sceneByName(c.scene), nullptr);
    }
}

TEST_F(Interface, TheStageButtonOpensTheStageSelectionDirectly) {
    open({3});
    // Kept to show that this button leaves the number used by the loading scene alone.
    const int before = brimvale::PublicValue::SceneNumber;
    bv::GameObject::find("WorldInterface/HologramButton/StageButton")
        ->getComponent<bv::Button>()
        ->press();
    // The same two steps after which the other exits have the loading scene open, so its absence
    // below means something.
    world->step(2);
    EXPECT_NE(world->engine().scenes().sceneByName("06_Stage"), nullptr);
    EXPECT_EQ(world->engine().scenes().sceneByName("04_Loading"), nullptr) << "not through loading";
    EXPECT_EQ(brimvale::PublicValue::SceneNumber, before);
}

} // namespace
} // namespace bvtest
