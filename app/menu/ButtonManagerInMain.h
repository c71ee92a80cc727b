#pragma once
// The main menu's controller: the ways into the AR capture and the world, the option controls
// (caption and narration language, music) kept in step with the stored settings, the notice
// board, the child-safety alert on the first menu of a run on Android, and the tutorial video
// (once per run, and on demand). Every frame it writes the menu's labels in the caption language,
// so a language change shows in the frame it is made.
//
// Every reference is optional: a missing control is skipped (the music is then left to the
// loader, after one log line).

#include <cstdint>
#include <ctime>
#include <string>

#include "engine/core/Component.h"

namespace bv {
class Canvas;
class Dropdown;
class Label;
class Toggle;
class UIImage;
class VideoPlayer;
} // namespace bv

namespace brimvale {

class ButtonManagerInMain : public bv::Component {
public:
    bv::Canvas* _cam = nullptr;             // the menu's input: off while the alert shows
    bv::GameObject* soundManager = nullptr; // "PublicDataLoad", found on start
    bv::Toggle* bgm = nullptr;              // the music button's on/off look
    bv::Toggle* _bgmToggle = nullptr;       // the music switch of the options
    bv::Dropdown* _text = nullptr;          // caption language: entry = number - 1
    bv::Dropdown* _narration = nullptr;     // narration language: entry = number - 1
    bv::Label* new_notice = nullptr;
    bv::Label* last_notice = nullptr;
    bv::Label* title = nullptr;
    bv::Label* button = nullptr;
    bv::Label* text = nullptr;
    bv::Label* voice = nullptr;
    bv::Label* _bgm = nullptr;
    bv::Label* note = nullptr;
    bv::Label* goAR = nullptr;
    bv::Label* goWorld = nullptr;
    bv::UIImage* tutorial = nullptr;
    bv::GameObject* _alert = nullptr;
    bv::Label* _alertText = nullptr;
    int32_t OnOffFlag = 0; // odd: the next music press turns the music on

    bv::GameObject* noticeBoard = nullptr;     // shown on start when the notice is due
    bv::VideoPlayer* tutorialPlayer = nullptr; // full-screen player of the tutorial
    std::time_t lastTime = 0;                  // LastTime as read on start
    double hoursSinceLastTime = 0;

    void start() override;
    void update() override;
    void onDestroy() override;

    void GoAR();
    void GoWorld();
    void SetTextNum(int flag);
    void SetNarrationNum(int flag);
    void Text_Kr();
    void Text_En();
    void Text_Cn();
    void Text_Jp();
    void Text_In();
    void Text_Ta();
    void Narration_Kr();
    void Narration_En();
    void Narration_Cn();
    void Narration_Jp();
    void Narration_In();
    void Narration_Ta();
    void SetSoundOnOff();
    void SetSoundOnOffImmedietly(bool flag);
    void TutorialButton();
    void DontExpressnNotice();
    void FirstMainDown();

    // The notice shows again once this many hours have passed since it was last dismissed.
    static constexpr double NoticeIntervalHours = 24;

private:
    void playMusic(bool on);
    void showMusicState(bool on);
    void setLabels();
    std::string shownTutorialSprite_;
    int tutorialFinished_ = -1;                // subscription to the player's end
    bv::GameObject* tutorialObject_ = nullptr; // the player's object, to unsubscribe safely
    bool musicPausedForTutorial_ = false;
};

} // namespace brimvale
