/*
 * Runs the main menu: start brings the controls in line with the stored settings, and the button
 * and toggle handlers write changes back through PublicValue. Labels are refreshed on each frame
 * from the stored caption language, so a handler need only store a new number. Music plays from
 * the audio source on the "PublicDataLoad" object and gives way to the tutorial video, whose
 * finished event brings it back. That subscription holds a pointer to this object and must be
 * removed in onDestroy.
 */
#include "app/menu/ButtonManagerInMain.h"

#include "app/frame/DateTimeText.h"
#include "app/frame/PublicDataLoad.h"
#include "app/frame/PublicValue.h"
#include "app/menu/MenuTexts.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/tween/LiveObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/VideoPlayer.h"

namespace brimvale {
namespace {

// Skips equal texts because setLabels runs on each frame and would otherwise set the same string
// again and again.
void setText(bv::Label* label, const std::string& value) {
    if (label && label->text != value)
        label->setText(value);
}

// A stored number without an entry (0: no language) shows as a dash, not as the first entry.
void showNoChoice(bv::Dropdown* dropdown, int entry) {
    if (!dropdown || (entry >= 0 && entry < static_cast<int>(dropdown->options.size())))
        return;
    // A dropdown without an assigned caption falls back to a label found among its children.
    bv::Label* caption = dropdown->captionText ? dropdown->captionText
                                               : dropdown->getComponentInChildren<bv::Label>(true);
    setText(caption, "-");
}

// The number must be stored before the switch, since "04_Loading" is the same scene for either
// destination.
void openLoading(int sceneNumber) {
    PublicValue::SetSceneNumber(sceneNumber);
    bv::Engine::current().scenes().loadScene("04_Loading");
}

} // namespace

void ButtonManagerInMain::start() {
    const bv::RuntimePlatform platform = bv::Platform::running();
    // The first-run alert also blocks camera input while it is up. Platforms named in neither
    // branch keep the alert and camera as the scene set them.
    if (platform == bv::RuntimePlatform::Android || platform == bv::RuntimePlatform::OSXEditor) {
        if (PublicValue::isFirstMain) {
            if (_alert)
                _alert->setActive(true);
            if (_cam)
                _cam->inputEnabled = false;
        }
    } else if (platform == bv::RuntimePlatform::IPhone) {
        if (_alert)
            _alert->setActive(false);
    }

    // When no such object is found, soundManager keeps the value it already had.
    if (bv::GameObject* loader = bv::GameObject::find("PublicDataLoad"))
        soundManager = loader;

    // Stored languages count from 1 and dropdown entries from 0, so a stored 2 selects entry 1.
    // Setting it without notifying keeps the change handlers from running during setup.
    if (_text)
        _text->setValueWithoutNotify(PublicValue::MultiText - 1);
    if (_narration)
        _narration->setValueWithoutNotify(PublicValue::MultiNarration - 1);

    const bool on = PublicValue::soundCheck;
    if (bgm)
        bgm->setIsOnWithoutNotify(on);
    // Only the parity matters: even means music on. SetSoundOnOff adds one before testing, so
    // starting from 1 the first press gives 2 and switches the music on.
    OnOffFlag = on ? 0 : 1;
    if (soundManager) {
        if (auto* source = soundManager->getComponent<bv::AudioSource>()) {
            if (on)
                source->play();
            else
                source->stop();
        }
        if (auto* loader = soundManager->getComponent<PublicDataLoad>())
            loader->audioSet(0, on);
    } else {
        bv::Log::info("PublicDataLoad 이 없어서 배경음악을 로딩하지 못하였습니다.");
    }
    if (_bgmToggle)
        _bgmToggle->setIsOnWithoutNotify(on);

    // the notice is due when the last start or dismissal is a day old; an unreadable time
    // counts as long ago, so the board is seen rather than lost
    const std::time_t now = nowSeconds();
    const auto parsed = parseDateTime(PublicValue::LastTime);
    lastTime = parsed ? *parsed : 0;
    // The difference is in seconds: 90000 divided by 3600 gives 25 hours.
    hoursSinceLastTime = parsed ? std::difftime(now, lastTime) / 3600.0 : 1e9;
    if (noticeBoard)
        noticeBoard->setActive(hoursSinceLastTime >= NoticeIntervalHours);

    if (tutorialPlayer) {
        // Kept apart from the player pointer so that onDestroy can ask whether the object still
        // lives before touching it.
        tutorialObject_ = &tutorialPlayer->gameObject();
        // The returned token is what onDestroy needs to unsubscribe this callback.
        tutorialFinished_ = tutorialPlayer->finished.subscribe([this] {
            // the music comes back after the tutorial, unless it was switched off meanwhile
            if (musicPausedForTutorial_ && PublicValue::soundCheck)
                playMusic(true);
            musicPausedForTutorial_ = false;
        });
    }
    setLabels();
    // The tutorial opens by itself on the first menu start only; startMode is static, so coming
    // back to the menu does not replay it. This follows the music setup above because
    // TutorialButton stops music that is already playing.
    if (!PublicDataLoad::startMode) {
        TutorialButton();
        PublicDataLoad::startMode = true;
    }
}

void ButtonManagerInMain::update() {
    // The Text_ handlers store a language without redrawing, so this call is what makes their
    // choice visible.
    setLabels();
}

void ButtonManagerInMain::setLabels() {
    const int32_t language = PublicValue::MultiText;
    const bool korean = language == 1, thai = language == 7;
    // Thai gets the smaller size on the two large buttons, 18 instead of 23.
    const float bigSize = thai ? 18.0f : 23.0f;
    for (bv::Label* l : {goAR, goWorld})
        if (l)
            l->fontSize = bigSize;
    // the menu's texts are Korean, English or Thai whatever the captions are: an English text
    // laid out as Arabic would read right to left
    const bv::TextLanguage own = korean ? bv::TextLanguage::Korean : bv::TextLanguage::English;
    for (bv::Label* l :
         {title, button, text, voice, _bgm, note, new_notice, last_notice, _alertText})
        if (l)
            l->language = own;
    // These two are the only labels with Thai wording here, so they alone take the Thai layout.
    for (bv::Label* l : {goAR, goWorld})
        if (l)
            l->language = thai ? bv::TextLanguage::Thai : own;
    setText(goAR, korean ? "사진 찍기" : thai ? "  ถ่ายรูปไดโนเสาร์" : "  Capture Dinos");
    setText(goWorld, korean ? "공룡 놀이" : thai ? "  เล่นกับไดโนเสาร์" : "  PlayGround");
    setText(title, korean ? "공  지  사  항" : "Announcement");
    setText(button, korean ? "확 인" : "Confirm");
    setText(text, korean ? "글 자" : "Text");
    setText(voice, korean ? "음 성" : "Voice ");
    setText(_bgm, korean ? "음 악" : "Music");
    // Takes the zero-based entry: a stored 0 becomes -1, which no option matches, and the caption
    // shows the dash.
    showNoChoice(_text, language - 1);
    showNoChoice(_narration, PublicValue::MultiNarration - 1);
    const MenuTexts& texts = menuTexts();
    setText(note, texts.note.forCaption(language));
    setText(new_notice, texts.newNotice.forCaption(language));
    setText(last_notice, texts.lastNotice.forCaption(language));
    setText(_alertText, texts.alert.forCaption(language));
    const std::string sprite = korean ? "Menu/tutorial(KR)" : "Menu/tutorial(EN)";
    // Remembering the last path avoids setting the same sprite on each frame.
    if (tutorial && shownTutorialSprite_ != sprite) {
        tutorial->setSpritePath(sprite);
        shownTutorialSprite_ = sprite;
    }
}

void ButtonManagerInMain::GoAR() {
    openLoading(1);
}

void ButtonManagerInMain::GoWorld() {
    // Cleared before the world loads, so a dinosaur selection flag from an earlier visit does not
    // carry over.
    PublicDataLoad::dinoSelectCheck = false;
    openLoading(2);
}

// The dropdown reports a zero-based entry, so choosing entry 0 stores language 1. This is the
// reverse of the subtraction in start.
void ButtonManagerInMain::SetTextNum(int flag) {
    bv::Log::info("textNum is " + std::to_string(flag));
    PublicValue::SetMultiText(flag + 1);
    setLabels();
}

// Unlike the text choice this needs no setLabels call; the next update refreshes the narration
// dropdown's caption.
void ButtonManagerInMain::SetNarrationNum(int flag) {
    bv::Log::info("narrationNum is " + std::to_string(flag));
    PublicValue::SetMultiNarration(flag + 1);
}

// This and the handlers below store fixed language numbers, counted from 1 in the same order for
// text and narration.
void ButtonManagerInMain::Text_Kr() {
    PublicValue::SetMultiText(1);
}
void ButtonManagerInMain::Text_En() {
    PublicValue::SetMultiText(2);
}
void ButtonManagerInMain::Text_Cn() {
    PublicValue::SetMultiText(3);
}
void ButtonManagerInMain::Text_Jp() {
    PublicValue::SetMultiText(4);
}
void ButtonManagerInMain::Text_In() {
    PublicValue::SetMultiText(5);
}
void ButtonManagerInMain::Text_Ta() {
    PublicValue::SetMultiText(6);
}
void ButtonManagerInMain::Narration_Kr() {
    PublicValue::SetMultiNarration(1);
}
void ButtonManagerInMain::Narration_En() {
    PublicValue::SetMultiNarration(2);
}
void ButtonManagerInMain::Narration_Cn() {
    PublicValue::SetMultiNarration(3);
}
void ButtonManagerInMain::Narration_Jp() {
    PublicValue::SetMultiNarration(4);
}
void ButtonManagerInMain::Narration_In() {
    PublicValue::SetMultiNarration(5);
}
void ButtonManagerInMain::Narration_Ta() {
    PublicValue::SetMultiNarration(6);
}

// Touches the audio source alone. The stored setting and the toggles stay as they are, which lets
// the tutorial pause the music without switching it off for the user.
void ButtonManagerInMain::playMusic(bool on) {
    if (!soundManager)
        return;
    if (auto* source = soundManager->getComponent<bv::AudioSource>()) {
        if (on)
            source->play();
        else
            source->stop();
    }
}

// both music controls show the state the music is in, whichever of them changed it
void ButtonManagerInMain::showMusicState(bool on) {
    // Set without notifying, since a toggle that reported this change would call the sound
    // handlers again.
    if (bgm)
        bgm->setIsOnWithoutNotify(on);
    if (_bgmToggle)
        _bgmToggle->setIsOnWithoutNotify(on);
}

void ButtonManagerInMain::SetSoundOnOff() {
    ++OnOffFlag;
    const bool on = OnOffFlag % 2 == 0;
    playMusic(on);
    PublicValue::SetBGMCheck(on);
    showMusicState(on);
}

// Takes the wanted state directly, where SetSoundOnOff works it out from the press count.
void ButtonManagerInMain::SetSoundOnOffImmedietly(bool flag) {
    playMusic(flag);
    PublicValue::SetBGMCheck(flag);
    showMusicState(flag);
}

void ButtonManagerInMain::TutorialButton() {
    if (!tutorialPlayer) {
        bv::Log::info("The menu has no tutorial player");
        return;
    }
    // the tutorial speaks: the music waits until it ends
    musicPausedForTutorial_ = PublicValue::soundCheck;
    // Music that is switched off is not marked as paused, so the end of the tutorial does not
    // start it.
    if (musicPausedForTutorial_)
        playMusic(false);
    tutorialPlayer->playFile("MovieSamples/Demo.mp4");
}

void ButtonManagerInMain::onDestroy() {
    // A negative token means start never subscribed. The player's object may be destroyed before
    // this one, so it is checked for life first.
    if (tutorialFinished_ < 0 || !bv::isLiveObject(tutorialObject_))
        return;
    // Fetched again from the live object, as the component may be gone even though the object
    // remains.
    if (auto* player = tutorialObject_->getComponent<bv::VideoPlayer>())
        player->finished.unsubscribe(tutorialFinished_);
}

void ButtonManagerInMain::DontExpressnNotice() {
    // Restarts the notice interval from now, so the board stays hidden on menu starts until
    // NoticeIntervalHours have passed.
    PublicValue::SetLastTime(formatDateTime(nowSeconds()));
}

void ButtonManagerInMain::FirstMainDown() {
    // With the flag cleared, a later start no longer raises the alert or blocks the camera.
    PublicValue::isFirstMain = false;
}

} // namespace brimvale
