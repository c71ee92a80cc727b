/*
 * Launches the real menu scene and checks its labels, toggles, music, alert, notice board and
 * layout against stored preferences and the running platform. A test puts preferences or the
 * platform in place first, because the launch reads them, then calls launchToMenu and presses
 * controls or calls the menu component. Much of the state sits in statics of PublicValue and
 * PublicDataLoad and in Prefs, so tests that launch more than once remove the old loader object in
 * between. A menu pointer belongs to one visit and has to be looked up again after a scene change.
 */
#include <gtest/gtest.h>

#include "app/frame/DateTimeText.h"
#include "app/frame/PublicDataLoad.h"
#include "app/frame/PublicValue.h"
#include "app/menu/ButtonManagerInMain.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UI.h"
#include "engine/ui/VideoPlayer.h"
#include "tests/menu/MenuFixture.h"

using namespace brimvale;

namespace {

class MainMenuTest : public bvtest::MenuFixture {
protected:
    // Looked up on each call, since a scene change replaces the component; null when the menu is
    // not open.
    ButtonManagerInMain* menu() { return find<ButtonManagerInMain>("Manager"); }
    bv::AudioSource* music() { return find<bv::AudioSource>("PublicDataLoad"); }
};

} // namespace

TEST_F(MainMenuTest, LabelsFollowTheCaptionLanguage) {
    struct Case {
        int textNum;
        std::string goAR, goWorld, title, voice;
        float fontSize;
        bool koreanNotice;
    };
    // Row 1 is Korean throughout. Row 7 has Thai button captions in a smaller font, but English
    // for the title, voice label and notices. Rows 0, 2 and 11 all give the English captions, 0
    // being no language chosen.
    const Case cases[] = {
        {1, "사진 찍기", "공룡 놀이", "공  지  사  항", "음 성", 23, true},
        {7, "  ถ่ายรูปไดโนเสาร์", "  เล่นกับไดโนเสาร์", "Announcement", "Voice ", 18, false},
        {0, "  Capture Dinos", "  PlayGround", "Announcement", "Voice ", 23, false},
        {2, "  Capture Dinos", "  PlayGround", "Announcement", "Voice ", 23, false},
        {11, "  Capture Dinos", "  PlayGround", "Announcement", "Voice ", 23, false},
    };
    // Starts with English captions, so the Korean row that comes first is a real change.
    bv::Prefs::setInt("TextNum", 2);
    ASSERT_TRUE(launchToMenu());
    ButtonManagerInMain* m = menu();
    ASSERT_NE(m, nullptr);
    for (const Case& c : cases) {
        PublicValue::SetMultiText(c.textNum);
        // SetMultiText only changes the shared language number here; the labels are read after a
        // frame has let the menu follow it.
        engine->step();
        SCOPED_TRACE(c.textNum);
        EXPECT_EQ(m->goAR->text, c.goAR);
        EXPECT_EQ(m->goWorld->text, c.goWorld);
        EXPECT_EQ(m->goAR->fontSize, c.fontSize);
        EXPECT_EQ(m->goWorld->fontSize, c.fontSize);
        EXPECT_EQ(m->title->text, c.title);
        EXPECT_EQ(m->voice->text, c.voice);
        const std::string notice = m->new_notice->text, older = m->last_notice->text;
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // text begins with this prefix.
        EXPECT_EQ(
            notice.rfind(
                c.koreanNotice
                    ? "[ff0000]1.[-] "
                    : "[ff0000]1.[-] Currently, a [0050ff]tutorial video[-] is available to show",
                0),
            0u)
            << notice;
        EXPECT_EQ(older.find("[ff0000]4.[-]") != std::string::npos, true);
        if (!c.koreanNotice) {
            EXPECT_EQ(older.rfind(
                          "[ff0000]1.[-] [0050ff]Ten Carnivorous dinosaurs[-] had been added.", 0),
                      0u);
        }
        EXPECT_EQ(m->note->text.rfind(
                      c.koreanNotice
                          ? "글자 및 음성에서 원하시는 국가를 선택하시면 월드에서"
                          : "If preferrable language text and a voice is seleected, at World",
                      0),
                  0u);
        EXPECT_EQ(m->_alertText->text.rfind(c.koreanNotice ? "Brimvale Quorvell은 유아용"
                                                           : "\"Brimvale\" is an interactive AR",
                                            0),
                  0u);
    }
}

TEST_F(MainMenuTest, ChoosingACaptionLanguageRelabelsInTheSameFrameAndStoresIt) {
    bv::Prefs::setInt("TextNum", 2);
    bv::Prefs::setInt("NarrationNum", 2);
    ASSERT_TRUE(launchToMenu());
    ButtonManagerInMain* m = menu();
    // The stored number is the dropdown index plus one: a stored 2 selects entry 1, and choosing
    // entry 9 below stores 10. The log lines carry the index, not the stored number.
    EXPECT_EQ(m->_text->value, 1);
    EXPECT_EQ(m->_narration->value, 1);
    bv::LogCapture log;
    m->_text->setValue(0); // the dropdown's choice runs its bindings: SetTextNum(0)
    EXPECT_EQ(m->goAR->text, "사진 찍기") << "relabelled before the frame draws";
    EXPECT_TRUE(log.contains("textNum is 0"));
    EXPECT_EQ(bv::Prefs::getInt("TextNum"), 1);
    m->_narration->setValue(9);
    EXPECT_TRUE(log.contains("narrationNum is 9"));
    EXPECT_EQ(bv::Prefs::getInt("NarrationNum"), 10);
    EXPECT_EQ(PublicValue::MultiNarration, 10);
}

TEST_F(MainMenuTest, NoLanguageShowsADashInsteadOfTheFirstEntry) {
    // Set before the launch, with no TextNum stored by this test, so the device language decides.
    // French leads to language 0, which has no dropdown entry because entry 0 stands for language
    // 1.
    bv::Platform::setDeviceLanguage("French");
    ASSERT_TRUE(launchToMenu());
    ButtonManagerInMain* m = menu();
    EXPECT_EQ(PublicValue::MultiText, 0);
    EXPECT_EQ(m->_text->getComponentInChildren<bv::Label>()->text, "-");
    EXPECT_EQ(m->goAR->text, "  Capture Dinos");
}

TEST_F(MainMenuTest, MusicButtonCountsItsPresses) {
    struct Case {
        int storedBGM;
        int flagAtStart;
        bool afterFirstPress;
    };
    // A stored BGM of 2 means off and 1 means on. OnOffFlag starts at 1 when the music is off and
    // at 0 when it is on, so the first press turns it on in the first case and off in the second.
    for (const Case& c : {Case{2, 1, true}, Case{1, 0, false}}) {
        SCOPED_TRACE(c.storedBGM);
        bv::Prefs::setInt("BGM", c.storedBGM);
        // A menu visit leaves startMode true, so it is cleared to let the second case begin like a
        // new run.
        PublicDataLoad::startMode = false;
        // The loader also carries the music's AudioSource. It has to go, with a frame to finish
        // that, before the next launch can start from the newly stored BGM. The first case may
        // find none.
        if (bv::GameObject* loader = bv::GameObject::find("PublicDataLoad"))
            bv::GameObject::destroy(loader);
        engine->step();
        ASSERT_TRUE(launchToMenu());
        ButtonManagerInMain* m = menu();
        ASSERT_NE(m, nullptr);
        const bool onAtStart = c.storedBGM != 2;
        EXPECT_EQ(m->OnOffFlag, c.flagAtStart);
        EXPECT_EQ(m->bgm->isOn, onAtStart);
        EXPECT_EQ(m->_bgmToggle->isOn, onAtStart);
        EXPECT_EQ(music()->isPlaying(), onAtStart);

        m->bgm->onPointerClick({}); // the music button
        EXPECT_EQ(PublicValue::soundCheck, c.afterFirstPress);
        EXPECT_EQ(bv::Prefs::getInt("BGM"), c.afterFirstPress ? 1 : 2);
        EXPECT_EQ(music()->isPlaying(), c.afterFirstPress);
        EXPECT_EQ(m->_bgmToggle->isOn, c.afterFirstPress) << "both controls show the music's state";
        // The second press returns to the starting state: off, on, off in the first case, and on,
        // off, on in the second.
        m->bgm->onPointerClick({});
        EXPECT_EQ(PublicValue::soundCheck, !c.afterFirstPress);
        EXPECT_EQ(music()->isPlaying(), !c.afterFirstPress);
    }
}

TEST_F(MainMenuTest, SwitchSetsTheMusicWithoutTouchingTheCounter) {
    ASSERT_TRUE(launchToMenu());
    ButtonManagerInMain* m = menu();
    // No BGM is stored here, so this relies on the music being on by default.
    ASSERT_TRUE(PublicValue::soundCheck);
    m->_bgmToggle->onPointerClick({});
    EXPECT_FALSE(PublicValue::soundCheck);
    EXPECT_FALSE(music()->isPlaying());
    EXPECT_EQ(bv::Prefs::getInt("BGM"), 2);
    // The counter keeps its 0 although the music is now off, while a launch with the music stored
    // as off gives 1. It follows the button's presses, not the state of the music.
    EXPECT_EQ(m->OnOffFlag, 0);
    EXPECT_FALSE(m->bgm->isOn);
}

TEST_F(MainMenuTest, AlertOnTheFirstAndroidMenuOnlyAndTutorialOncePerRun) {
    bv::Platform::setRunning(bv::RuntimePlatform::Android);
    // The fixture's capture was there before the launch, so it also holds lines logged while the
    // menu opened.
    bv::LogCapture& log = logs;
    ASSERT_TRUE(launchToMenu(false));
    ButtonManagerInMain* m = menu();
    EXPECT_TRUE(m->_alert->activeSelf());
    EXPECT_FALSE(m->_cam->inputEnabled) << "only the alert takes touches";
    EXPECT_TRUE(PublicDataLoad::startMode);
    // the tutorial started: it plays, or (in a tree without the video) its file was looked for
    const std::string missing =
        "Video file not found: " +
        bv::Paths::join(bv::Paths::streamingAssetsDir(), "MovieSamples/Demo.mp4");
    size_t missingSeen = 0;
    // Each call compares the count of missing-file lines with the call before, so it answers for
    // the time since then. Without the video: the launch logs one line, 1 > 0, started; the second
    // visit adds none, 1 > 1 fails; the tutorial button adds another, 2 > 1, started. An extra
    // call in between would use up a start.
    const auto tutorialStarted = [&] {
        const size_t now = log.count(missing);
        const bool started = m->tutorialPlayer->isPlaying() || now > missingSeen;
        missingSeen = now;
        return started;
    };
    EXPECT_TRUE(tutorialStarted());

    // the alert's close button
    find<bv::Button>("AlertCanvas/Alert/Card/OK")->press();
    // Closing the alert clears this flag as well as giving touches back to the menu's camera.
    EXPECT_FALSE(PublicValue::isFirstMain);
    EXPECT_FALSE(m->_alert->activeSelf());
    EXPECT_TRUE(m->_cam->inputEnabled);

    // Stops a tutorial that is still playing, so the second visit is not mistaken for a new start.
    bv::VideoPlayer::cancelAllByTouch();
    m->GoAR();
    ASSERT_TRUE(runUntilOpen("02_AR"));
    EXPECT_EQ(PublicValue::SceneNumber, 1);
    // The loading scene opens what SceneNumber names: 0 is the menu, 1 the AR scene and 2 the
    // world.
    PublicValue::SetSceneNumber(0);
    engine->scenes().loadScene("04_Loading");
    ASSERT_TRUE(runUntilOpen("01_Main"));
    engine->step();
    // The earlier pointer belonged to the menu scene that was left.
    m = menu();
    EXPECT_FALSE(m->_alert->activeSelf()) << "no alert on a second visit";
    EXPECT_TRUE(m->_cam->inputEnabled);
    EXPECT_FALSE(tutorialStarted()) << "no tutorial on a second visit";

    m->TutorialButton();
    EXPECT_TRUE(tutorialStarted()) << "on demand it plays again";
    // Without the video file nothing plays, so the pause of the music can be checked only when
    // playback really started.
    if (m->tutorialPlayer->isPlaying()) {
        EXPECT_FALSE(music()->isPlaying()) << "the music waits while the tutorial plays";
    }
    bv::VideoPlayer::cancelAllByTouch();
    EXPECT_TRUE(music()->isPlaying()) << "and comes back after it";
}

TEST_F(MainMenuTest, AlertStaysAsTheSceneHasItOffAndroid) {
    bv::Platform::setRunning(bv::RuntimePlatform::Linux);
    ASSERT_TRUE(launchToMenu());
    EXPECT_FALSE(menu()->_alert->activeSelf());
    EXPECT_TRUE(menu()->_cam->inputEnabled);
}

TEST_F(MainMenuTest, NoticeBoardShowsWhenADayHasPassedSinceItWasDismissed) {
    struct Case {
        std::string lastTime;
        bool shown;
    };
    const std::time_t now = nowSeconds();
    // A fixed clock keeps the ages exact. A full 24 hours already counts as a day passed, 23 hours
    // does not, and a text that cannot be read as a time shows the board.
    setNowOverride(now);
    const Case cases[] = {
        {"", true}, // first run: the restore reads 25 hours ago
        {formatDateTime(now - 24 * 3600), true},
        {formatDateTime(now - 23 * 3600), false},
        {formatDateTime(now - 60), false},
        {"not a time", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastTime);
        if (c.lastTime.empty())
            bv::Prefs::deleteKey("LastTime");
        else
            bv::Prefs::setString("LastTime", c.lastTime);
        // The loader of the previous row is removed so that the launch restores LastTime from what
        // was just stored.
        if (bv::GameObject* loader = bv::GameObject::find("PublicDataLoad"))
            bv::GameObject::destroy(loader);
        engine->step();
        ASSERT_TRUE(launchToMenu());
        ButtonManagerInMain* m = menu();
        EXPECT_EQ(m->noticeBoard->activeSelf(), c.shown);
    }
    // dismissing stores the time, so the next start within a day keeps the board closed
    ButtonManagerInMain* m = menu();
    m->noticeBoard->setActive(true);
    // An hour later than the rows above, so the stored time can only come from this press.
    setNowOverride(now + 3600);
    find<bv::Button>("Canvas/NoticeBoard/Confirm")->press();
    EXPECT_FALSE(m->noticeBoard->activeSelf());
    EXPECT_EQ(bv::Prefs::getString("LastTime"), formatDateTime(now + 3600));
    // The override outlives the test, so the real clock is put back for the tests that follow.
    setNowOverride(std::nullopt);
}

TEST_F(MainMenuTest, BigButtonsGoThroughTheLoadingScene) {
    ASSERT_TRUE(launchToMenu());
    // Set to true so that the press has something to clear.
    PublicDataLoad::dinoSelectCheck = true;
    find<bv::Button>("Canvas/GoWorldButton")->press();
    EXPECT_FALSE(PublicDataLoad::dinoSelectCheck);
    EXPECT_EQ(PublicValue::SceneNumber, 2);
    EXPECT_EQ(PublicValue::PreSceneNumber, 0);
    EXPECT_TRUE(runUntilOpen("03_World"));
}

// the renderer's screen when there is one (it keeps Screen's size current), else Screen's alone
void setScreen(int w, int h) {
    if (bv::RenderSystem* r = bv::RenderSystem::current())
        r->setScreenSize(w, h);
    bv::Screen::setSize(w, h);
}

// The options bar is wider than a 4:3 canvas: it shrinks to stay whole on every screen shape.
TEST_F(MainMenuTest, OptionsStayOnTheScreenAtEveryShape) {
    ASSERT_TRUE(launchToMenu());
    // Wide, 4:3 and upright shapes; the narrow ones are where the bar has to shrink.
    for (auto [w, h] : {std::pair{1280, 720}, {800, 600}, {1024, 768}, {720, 1280}, {600, 800}}) {
        setScreen(w, h);
        // Two frames pass before measuring, so a layout that settles one frame after the resize is
        // read in its final place.
        engine->step();
        engine->step();
        // The button inside the bar is measured too, since shrinking the bar must carry its
        // children along. Only the left and right edges are checked.
        for (const char* path : {"Canvas/Options", "Canvas/Options/TutorialButton"}) {
            bv::Rect r;
            ASSERT_TRUE(bv::UI::screenRect(*bv::GameObject::find(path), r)) << path;
            EXPECT_GE(r.x, 0) << path << " at " << w << "x" << h;
            EXPECT_LE(r.x + r.width, w) << path << " at " << w << "x" << h;
        }
    }
    // The screen size is shared state, so later tests get the usual 1280 x 720 back.
    setScreen(1280, 720);
}
