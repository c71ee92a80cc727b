// The stage selection: looks, locks and views from the stored progress; launching and "Back".

#include "app/frame/PublicDataLoad.h"
#include "app/frame/PublicValue.h"
#include "app/stage/BtnEvent.h"
#include "app/stage/StageManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIImage.h"
#include "tests/stage/StageFixture.h"

using namespace brimvale;

namespace bvtest {
namespace {

// Opens the stage selection with a chosen stored progress and reads the result back from sprites,
// components and active screens. Progress is the index of the next stage to play: those below it
// are done, it can be started and those above it are locked. The helpers turn the scene's state
// into short values, such as a word for a button's look or four digits for the screens, that the
// tests compare. Progress has to be stored before the scene is opened, because the looks and locks
// are set from it on entry.
class StageSelection : public StageFixture {
protected:
    // Ten stages to a page: index 12 gives page 12 / 10 + 1 = 2 and letter M, so
    // "Canvas/Page2/Buttons/Stage_M".
    std::string stagePath(int j) {
        return "Canvas/Page" + std::to_string(j / 10 + 1) + "/Buttons/Stage_" +
               std::string(1, char('A' + j));
    }
    // "on", "start" or "off" from the sprite shown
    std::string look(int j) {
        auto* image = object(stagePath(j))->getComponent<bv::UIImage>();
        // Since one branch is a plain literal, the expression yields a temporary string, which the
        // const reference keeps alive to the end of the function. A button without a sprite falls
        // through to the last return.
        const std::string& name = image->sprite ? image->sprite->name : "";
        if (name.find("StageOn_") != std::string::npos)
            return "on";
        if (name.find("StageStart_") != std::string::npos)
            return "start";
        if (name.find("StageOff_") != std::string::npos)
            return "off";
        // An unexpected sprite is returned by name, so the failed comparison shows what was
        // displayed.
        return "? " + name;
    }
    // The flag works the other way round from its name here: a button reacts while btnActive is
    // false.
    bool reacts(int j) { return !object(stagePath(j))->getComponent<BtnEvent>()->btnActive; }
    // A locked page's button has no BtnEvent at all, unlike a locked stage's button, which keeps
    // the component and sets its flag.
    bool pageLocked(int p) {
        return object("Canvas/PageSelect/Stage" + std::to_string(p))->getComponent<BtnEvent>() ==
               nullptr;
    }
    // One digit for each screen, in the order page 1, 2, 3 and page selection: "0100" means only
    // page 2 is shown.
    std::string view() {
        std::string v;
        for (const char* name :
             {"Canvas/Page1", "Canvas/Page2", "Canvas/Page3", "Canvas/PageSelect"})
            v += object(name)->activeSelf() ? "1" : "0";
        return v;
    }
};

TEST_F(StageSelection, ProgressDecidesLooksClicksAndPageLocks) {
    struct Case {
        int stored; // -1: nothing stored
        bool page2Locked, page3Locked;
    };
    // The cases sit on the edges: page 2 is still locked at 9 and open at 10, and page 3 is open
    // at 20. The one with nothing stored comes first, before another case has written a value.
    for (const Case& c : {Case{-1, true, true}, Case{9, true, true}, Case{10, false, true},
                          Case{20, false, false}, Case{26, false, false}}) {
        if (c.stored >= 0)
            bv::Prefs::setInt("stage", c.stored);
        openScene("06_Stage");
        int p = c.stored < 0 ? 0 : c.stored;
        for (int j = 0; j < 26; ++j) {
            // At progress 26 no index equals p, so each of the 26 stages shows "on" and none shows
            // "start".
            std::string want = j < p ? "on" : j == p ? "start" : "off";
            EXPECT_EQ(look(j), want) << "progress " << p << " stage " << j;
            EXPECT_EQ(reacts(j), j <= p) << "progress " << p << " stage " << j;
            auto* image = object(stagePath(j))->getComponent<bv::UIImage>();
            EXPECT_EQ(object(stagePath(j))->getComponent<bv::UIRect>()->size, image->sprite->size);
        }
        EXPECT_FALSE(pageLocked(1));
        EXPECT_EQ(pageLocked(2), c.page2Locked) << p;
        EXPECT_EQ(pageLocked(3), c.page3Locked) << p;
        if (c.page2Locked) {
            EXPECT_NE(object("Canvas/PageSelect/Stage2")
                          ->getComponent<bv::UIImage>()
                          ->sprite->name.find("PageLocked_2"),
                      std::string::npos);
        }
        EXPECT_EQ(view(), "0001") << "opens on the page selection screen";
    }
}

// Nothing is stored, so only A can be played. Neither a locked page, a locked stage nor a name
// that merely resembles a valid one may change the view, the chosen stage or the scene number.
TEST_F(StageSelection, LockedButtonsAndUnknownNamesChangeNothing) {
    openScene("06_Stage");
    tap("Canvas/PageSelect/Stage2"); // locked page
    EXPECT_EQ(view(), "0001");
    tap("Canvas/PageSelect/Stage1");
    EXPECT_EQ(view(), "1000");
    tap(stagePath(1)); // B, locked
    frames(2);
    EXPECT_TRUE(open("06_Stage"));
    EXPECT_EQ(GameManager::SetStage, GameManager::A);
    EXPECT_EQ(PublicValue::SceneNumber, 0);
    // Passed straight to the manager, because no button in the scene sends such names. They miss
    // by case, by a missing or extra letter, or by a page that doesn't exist.
    for (const char* name : {"stage_A", "Stage_", "Stage_AB", "Stage_a", "Stage4", "back", ""})
        object("StageManager")->getComponent<StageManager>()->ButtonEvent(name);
    frames(2);
    EXPECT_EQ(view(), "1000");
    EXPECT_EQ(PublicValue::SceneNumber, 0);
}

// Progress 12 unlocks page 2 and makes M the stage to start. The choice and the scene number are
// set by the tap itself; the loading scene appears some frames later.
TEST_F(StageSelection, TappingTheNextStageLaunchesItThroughTheLoadingScene) {
    bv::Prefs::setInt("stage", 12);
    openScene("06_Stage");
    tap("Canvas/PageSelect/Stage2");
    EXPECT_EQ(view(), "0100");
    tap(stagePath(12)); // M
    EXPECT_EQ(GameManager::SetStage, GameManager::M);
    EXPECT_EQ(PublicValue::SceneNumber, 3);
    frames(3);
    EXPECT_TRUE(open("04_Loading"));
}

TEST_F(StageSelection, AfterAKToTStageItReopensOnPageTwoAndTwoBacksLeaveForTheWorld) {
    bv::Prefs::setInt("stage", 15);
    openStage(13); // N is on page 2
    // stageLoad remembers the page of the stage just played, and the selection opens on that page
    // instead of the page selection.
    EXPECT_EQ(PublicDataLoad::stageLoad, 2);
    bv::LogCapture log;
    object("Manager")->getComponent<GameManager>()->ButtonEvent("Back");
    frames(2);
    ASSERT_TRUE(open("06_Stage"));
    EXPECT_EQ(view(), "0100");
    tap("Canvas/Page2/Back");
    EXPECT_EQ(view(), "0001");
    EXPECT_TRUE(open("06_Stage"));
    tap("Canvas/PageSelect/Back");
    // Leaving resets the remembered page to 0. Without that, the visit at the end of this test
    // would open on page 2 again.
    EXPECT_EQ(PublicDataLoad::stageLoad, 0);
    EXPECT_EQ(PublicValue::SceneNumber, 2);
    // 00_Init was not opened in this test, so there is no loader object to play the music; the
    // message reports that and the scene change still goes ahead.
    EXPECT_TRUE(log.contains("PublicDataLoad 이 없어서 배경음악을 로딩하지 못하였습니다."));
    frames(2);
    EXPECT_TRUE(open("04_Loading"));
    openScene("06_Stage");
    EXPECT_EQ(view(), "0001") << "the next visit opens on the page selection screen";
}

TEST_F(StageSelection, AChildTapsStageAClearsItAndComesBackToBOpen) {
    openScene("06_Stage");
    EXPECT_EQ(view(), "0001");
    tap("Canvas/PageSelect/Stage1");
    tap(stagePath(0));
    // Waits for the stage's manager instead of a fixed time, with 400 frames as the limit so that
    // a failed load ends the test.
    for (int f = 0; f < 400 && !object("Manager"); ++f)
        frames(1); // through the loading scene
    ASSERT_NE(object("Manager"), nullptr);
    frames(3);
    EXPECT_EQ(object("Manager")->getComponent<GameManager>()->stage(), 0);
    // Here the chests are reached by steering the dinosaur, so touch, clear and saving are covered
    // together. The later looks depend on it: progress must have gone from 0 to 1.
    EXPECT_GT(steerToEveryChest(0, 60), 0);
    frames(30);
    tap("Canvas/MissionClear/Continue");
    frames(3);
    ASSERT_TRUE(open("06_Stage"));
    EXPECT_EQ(view(), "1000") << "back on the stage's page";
    EXPECT_EQ(look(0), "on");
    EXPECT_EQ(look(1), "start");
    EXPECT_TRUE(reacts(1));
    EXPECT_FALSE(reacts(2));
}

TEST_F(StageSelection, StoredProgressOutsideTheRangeIsClamped) {
    bv::LogCapture log;
    struct Case {
        int stored, used;
    };
    // Values below 0 count as 0, those above 26 as 26. The two looks confirm that the buttons use
    // the clamped value: at 0 A is the start and Z is off, at 26 both are on.
    for (Case c : {Case{-4, 0}, Case{27, 26}, Case{1000, 26}}) {
        bv::Prefs::setInt("stage", c.stored);
        openScene("06_Stage");
        auto* manager = object("StageManager")->getComponent<StageManager>();
        EXPECT_EQ(manager->progress(), c.used);
        EXPECT_EQ(look(0), c.used == 0 ? "start" : "on");
        EXPECT_EQ(look(25), c.used == 0 ? "off" : "on");
    }
    EXPECT_TRUE(log.containsSubstring("outside 0..26"));
}

// The counterpart to leaving without a loader: the object from 00_Init survives into the
// selection, so "Back" finds it, logs no complaint and starts clip 0.
TEST_F(StageSelection, BackWithMusicFromTheLoaderPlaysTheGeneralMusic) {
    openScene("00_Init"); // makes the persistent "PublicDataLoad"
    frames(2);
    PublicValue::SetBGMCheck(true);
    openScene("06_Stage");
    bv::LogCapture log;
    tap("Canvas/PageSelect/Back");
    EXPECT_FALSE(log.containsSubstring("PublicDataLoad 이 없어서"));
    auto* source = bv::GameObject::find("PublicDataLoad")->getComponent<bv::AudioSource>();
    auto* loader = bv::GameObject::find("PublicDataLoad")->getComponent<PublicDataLoad>();
    EXPECT_EQ(source->clip(), loader->bgm[0]);
    EXPECT_TRUE(source->isPlaying());
}

} // namespace
} // namespace bvtest
