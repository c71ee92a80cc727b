// One stage play: set-up, the icon row, letters found, the clear and the saved progress.

#include "app/frame/PublicDataLoad.h"
#include "app/frame/PublicValue.h"
#include "app/stage/BtnEventSound.h"
#include "app/stage/GameManager.h"
#include "app/stage/MoveCharacterToRotation.h"
#include "app/stage/TreasureChestEvent.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/image/Image.h"
#include "engine/image/ImageCodec.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelLoader.h"
#include "engine/render/Texture.h"
#include "engine/ui/UIImage.h"
#include "tests/stage/StageFixture.h"

using namespace brimvale;

namespace bvtest {
namespace {

// Plays a whole stage scene from its entry to the clear and checks the icon row, the sounds, the
// saved progress and the way out. A stage is given by its index, 0 for A to 25 for Z, and most of
// what a test expects is derived from that number: the item group, the page and the next stage to
// store. Chests are mostly opened by direct calls instead of by steering the dinosaur. Stored
// progress, the chosen dinosaur and the music switch have to be set before the stage is opened, as
// the stage is built from them.
class StagePlay : public StageFixture {
protected:
    GameManager* manager() { return object("Manager")->getComponent<GameManager>(); }
    // Turns the index into the group's name, for example 5 into "Items/Items_F". The index must be
    // 0 to 25, otherwise the character is not a letter and no such group is looked up.
    std::vector<TreasureChestEvent*> chests(int stage) {
        std::string group = "Items/Items_" + std::string(1, char('A' + stage));
        return object(group)->getComponentsInChildren<TreasureChestEvent>(true);
    }
    void openAll(int stage) {
        for (TreasureChestEvent* c : chests(stage))
            c->TriggerEvent();
    }
};

TEST_F(StagePlay, ThreeChestsMakeThreeIconsThatLightOneByOneAndTheThirdClears) {
    bv::LogCapture log;
    openStage(0);
    GameManager* m = manager();
    ASSERT_EQ(m->gameCheckListUi.size(), 3u);
    std::vector<float> xs;
    for (bv::UIImage* icon : m->gameCheckListUi) {
        xs.push_back(icon->getComponent<bv::UIRect>()->position.x);
        EXPECT_EQ(icon->getComponent<bv::UIRect>()->position.y, -35);
        EXPECT_EQ(icon->gameObject().transform().localScale(), (bv::Vec3{1, 1, 1}));
        EXPECT_NE(icon->sprite->name.find("IconOff_A"), std::string::npos);
    }
    // Icons stand 37 units apart around x = 1. The comparison is exact, so the row's positions
    // must come out as whole numbers.
    EXPECT_EQ(xs, (std::vector<float>{-36, 1, 38}));

    auto cs = chests(0);
    ASSERT_EQ(cs.size(), 3u);
    // out of order: each chest lights its own icon
    for (int k : {2, 0}) {
        cs[size_t(k)]->TriggerEvent();
        EXPECT_NE(m->gameCheckListUi[size_t(k)]->sprite->name.find("IconOn_A"), std::string::npos);
        EXPECT_FALSE(m->cleared());
    }
    // Icon 1 is still off although two chests are open, which shows that icons follow their chest
    // and not the number of letters found.
    EXPECT_NE(m->gameCheckListUi[1]->sprite->name.find("IconOff_A"), std::string::npos);
    EXPECT_FALSE(object("Canvas/MissionClear")->activeSelf());
    cs[1]->TriggerEvent();
    EXPECT_TRUE(m->cleared());
    EXPECT_TRUE(object("Canvas/MissionClear")->activeSelf());
    auto* picture = object("Canvas/MissionClear/MissionImg")->getComponent<bv::UIImage>();
    EXPECT_NE(picture->sprite->name.find("Mission_A"), std::string::npos);
    // The panel's picture takes the size of its sprite, so mission pictures of different sizes are
    // not stretched.
    EXPECT_EQ(picture->getComponent<bv::UIRect>()->size, picture->sprite->size);
    EXPECT_FALSE(object("Canvas/Fixed Joystick")->activeSelf());

    auto* named = object("Canvas/MissionClear")->getComponentInChildren<BtnEventSound>();
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->gameObject().name(), "Effects/StageClear");
    auto* cheer = named->getComponent<bv::AudioSource>();
    ASSERT_NE(cheer, nullptr);
    EXPECT_TRUE(cheer->isPlaying()) << "the panel's own sound, at once";
    auto* sound = object("MissionSound")->getComponent<bv::AudioSource>();
    // 58 frames are just under a second and 61 just over it, so the delayed sound must start
    // between the two checks. The cheer above needs no frame at all.
    frames(58);
    EXPECT_FALSE(sound->isPlaying());
    frames(3);
    EXPECT_TRUE(sound->isPlaying()) << "one second after the panel";
    // Index 0 is the sound of stage A, the stage that was opened.
    EXPECT_EQ(sound->clip(), m->stageSound[0]);
}

TEST_F(StagePlay, FourChestsMakeFourIconsCentredInARow) {
    openStage(5); // F
    std::vector<float> xs;
    for (bv::UIImage* icon : manager()->gameCheckListUi)
        xs.push_back(icon->getComponent<bv::UIRect>()->position.x);
    // The spacing is again 37, now with the row's middle at 0.5: from -18 to 19 are the two inner
    // icons.
    EXPECT_EQ(xs, (std::vector<float>{-55, -18, 19, 56}));
    // Letters as indexes from A = 0, so this reads F, F, E, D. A letter may occur twice in a
    // stage, and each occurrence keeps its own icon.
    EXPECT_EQ(manager()->gameCheckListInt, (std::vector<int>{5, 5, 4, 3}))
        << "in the layout's order";
}

// The value written is the larger of the stored one and stage + 1. With 5 stored, clearing stage 2
// offers 3 and leaves 5, while clearing stage 5 gives 6. Clearing the last stage, 25, gives 26,
// one past the last index.
TEST_F(StagePlay, ClearingSavesTheLargerOfTheStoredAndTheNextStage) {
    struct Case {
        int stored; // -1 nothing stored
        int stage, after;
    };
    // The case with nothing stored has to come first: it writes no value itself, so after another
    // case it would find that case's progress.
    for (Case c : {Case{-1, 0, 1}, Case{5, 2, 5}, Case{5, 5, 6}, Case{25, 25, 26}}) {
        if (c.stored >= 0)
            bv::Prefs::setInt("stage", c.stored);
        openStage(c.stage);
        openAll(c.stage);
        EXPECT_TRUE(manager()->cleared()) << c.stage;
        // The default -1 lets a value that was never saved fail visibly instead of passing for
        // progress 0.
        EXPECT_EQ(bv::Prefs::getInt("stage", -1), c.after)
            << "stored " << c.stored << " stage " << c.stage;
    }
}

TEST_F(StagePlay, AnIconClickSaysItsLetterFoundOrNot) {
    openStage(5); // F: chests F, F, E, D
    GameManager* m = manager();
    auto* voice = object("Manager")->getComponent<bv::AudioSource>();
    ASSERT_GE(m->gameCheckListUi.size(), 3u);
    chests(5)[0]->TriggerEvent();
    // Icon 0 belongs to the opened chest, icon 2 to one still closed. Their letters differ, F and
    // E, so the second check can't pass on the clip left over from the first tap.
    for (size_t k : {size_t(0), size_t(2)}) {
        frames(1);
        tap(&m->gameCheckListUi[k]->gameObject());
        int letter = m->gameCheckListInt[k];
        EXPECT_EQ(voice->clip(), m->alphabetSound[size_t(letter)]) << k;
        EXPECT_TRUE(voice->isPlaying());
    }
    EXPECT_EQ(m->gameCheckListInt[2], 4); // E
}

TEST_F(StagePlay, AfterTheClearTheDinosaurStaysIdleButTheThreeButtonsStillWork) {
    // Each button leaves the scene, so each one needs a freshly opened and cleared stage.
    for (const char* name : {"Back", "Restart", "Continue"}) {
        openStage(0);
        openAll(0);
        GameManager* m = manager();
        ASSERT_TRUE(m->cleared());
        bv::GameObject* carrier = object("DinoDummy");
        bv::Vec3 before = carrier->transform().position();
        bv::Input::injectKeyDown("Up");
        frames(30);
        // Released before the tap, so the key isn't still held when the next round opens its
        // stage.
        bv::Input::injectKeyUp("Up");
        frames(1);
        EXPECT_LT(bv::distance(carrier->transform().position(), before), 0.05f);
        EXPECT_EQ(m->player()->getComponent<bv::Animator>()->getFloat("State"), 0);
        // "Back" sits directly on the canvas, while the other two belong to the clear panel.
        std::string path = std::string(name) == "Back" ? "Canvas/Back"
                                                       : std::string("Canvas/MissionClear/") + name;
        tap(path);
        frames(2);
        EXPECT_TRUE(open("06_Stage")) << name;
        EXPECT_FALSE(open("05_GameTest")) << name;
    }
}

TEST_F(StagePlay, EachStageShowsItsGroupItsPageSkyAndMapAndStartsWhereItsLayoutSays) {
    // One stage from each page: 0 is on page 1, 12 on page 2 and 25 on page 3. Pages 1 and 2 hold
    // ten stages each and page 3 the last six.
    for (int stage : {0, 12, 25}) {
        openStage(stage);
        int page = stage < 10 ? 1 : stage < 20 ? 2 : 3;
        EXPECT_EQ(PublicDataLoad::stageLoad, page);
        for (int p = 1; p <= 3; ++p)
            EXPECT_EQ(object("Maps/Map" + std::to_string(p))->activeSelf(), p == page) << stage;
        for (int s = 0; s < 26; ++s)
            EXPECT_EQ(object("Items/Items_" + std::string(1, char('A' + s)))->activeSelf(),
                      s == stage);
        auto sky = manager()->skyMaterial->mainTexture;
        EXPECT_EQ(sky, manager()->skyImg[size_t(page - 1)]);
        bv::Vec3 start = object("Items/Items_" + std::string(1, char('A' + stage)) + "/Start")
                             ->transform()
                             .position();
        // A small distance is allowed, as the carrier may have moved slightly from its start by
        // the time it is measured.
        EXPECT_LT(bv::distance(object("DinoDummy")->transform().position(), start), 0.3f);
        EXPECT_EQ(manager()->stage(), stage);
    }
}

TEST_F(StagePlay, TheCurrentDinosaurPlaysInItsColoringAndAnIndexOutOfRangePlaysTheFirst) {
    // a coloring of dinosaur 5 in private storage, of the size a capture saves
    bv::Image picture(2000, 1351, 4);
    // Fills the picture with one strong opaque colour; the third channel keeps the value it was
    // constructed with.
    for (size_t i = 0; i < picture.pixels.size(); i += 4) {
        picture.pixels[i] = 250;
        picture.pixels[i + 1] = 40;
        picture.pixels[i + 3] = 255;
    }
    ASSERT_TRUE(bv::savePngFile((dir / "dino_5.png").string(), picture));
    // The picture, the flag and the current dinosaur must all carry the same index, 5, and must be
    // in place before the stage opens and dresses its player.
    PublicValue::OnDinos[5] = 1;
    PublicValue::DinoNumber = 5;
    openStage(0);
    bv::GameObject* dino = manager()->player();
    ASSERT_NE(dino, nullptr);
    EXPECT_EQ(dino->name(), "Triceratops");
    EXPECT_EQ(dino->transform().parent(), &object("DinoDummy")->transform());
    EXPECT_EQ(dino->getComponent<MoveCharacterToRotation>(), manager()->CharacterScript);
    auto renderers = dino->getComponentsInChildren<bv::MeshRenderer>(true);
    ASSERT_FALSE(renderers.empty());
    // The texture the model comes with, used as the counterexample: a player that ignored the
    // saved coloring would show this one.
    auto page = bv::ModelLoader::defaultMaterial("Dinos/05_Triceratops")->mainTexture;
    for (auto* r : renderers) {
        auto tex = r->sharedMaterial(0)->mainTexture;
        ASSERT_NE(tex, nullptr);
        EXPECT_NE(tex, page) << "the coloring, not the page's line art";
    }
    // The parts share one texture, so the coloring is not loaded once for each renderer.
    EXPECT_EQ(renderers[0]->sharedMaterial(0)->mainTexture,
              renderers.back()->sharedMaterial(0)->mainTexture);

    // Below the range, just at 20 and far above it. The log is captured anew for each index, so
    // each must write its own warning and can't pass on an earlier one.
    for (int bad : {-1, 20, 9999}) {
        bv::LogCapture log;
        PublicValue::DinoNumber = bad;
        openStage(0);
        ASSERT_NE(manager()->player(), nullptr) << bad;
        EXPECT_EQ(manager()->player()->name(), "Brachiosaurus") << bad;
        EXPECT_TRUE(log.containsSubstring("is not in the stage's list")) << bad;
    }
}

// The music belongs to an object that outlives its scene, so 00_Init has to be opened first. An
// unknown button name must neither leave the stage nor change anything that follows. With the
// music switched off, leaving still selects the general clip but doesn't play it.
TEST_F(StagePlay, StageMusicStartsOnEntryAndTheGeneralMusicOnLeaving) {
    openScene("00_Init");
    PublicValue::SetBGMCheck(true);
    openStage(0);
    auto* source = bv::GameObject::find("PublicDataLoad")->getComponent<bv::AudioSource>();
    auto* loader = bv::GameObject::find("PublicDataLoad")->getComponent<PublicDataLoad>();
    EXPECT_EQ(source->clip(), loader->bgm[1]);
    EXPECT_TRUE(source->isPlaying());
    manager()->ButtonEvent("Nothing");
    frames(2);
    EXPECT_TRUE(open("05_GameTest"));
    PublicValue::SetBGMCheck(false);
    manager()->ButtonEvent("Continue");
    // Checked without a frame in between, so the clip must change inside the button call itself.
    EXPECT_EQ(source->clip(), loader->bgm[0]);
    EXPECT_FALSE(source->isPlaying());
}

} // namespace
} // namespace bvtest
