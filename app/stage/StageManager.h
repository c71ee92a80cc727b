#pragma once
// The stage selection ("06_Stage"): a page selection screen with three page buttons, and three
// pages of stage buttons (A-J, K-T, U-Z). Stages open one after another: on start the stored
// progress ("stage", the first stage not yet cleared) decides each button's look and whether it
// reacts, and which page buttons are locked. Clicks arrive by name through BtnEvent.
//
// Lifecycle: on enable it subscribes to the named click, on disable it unsubscribes; on start it
// reads the progress (clamped to 0..26) and runs StageImgSet. A button whose image, BtnEvent or
// sprite entry is missing is skipped; nothing is reported.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace bv {
struct Sprite;
}

namespace brimvale {

class StageManager : public bv::Component {
public:
    std::vector<bv::GameObject*> stageImg;                       // "Stage_A".."Stage_Z"
    std::vector<std::shared_ptr<bv::Sprite>> stageBtnImg;        // locked page buttons (1, 2)
    std::vector<std::shared_ptr<bv::Sprite>> alphabet_On_img;    // cleared
    std::vector<std::shared_ptr<bv::Sprite>> alphabet_Off_img;   // locked
    std::vector<std::shared_ptr<bv::Sprite>> alphabet_start_img; // next to play
    std::vector<bv::GameObject*> stagePageList;  // pages 1, 2, 3, then the page selection screen
    std::vector<bv::GameObject*> stageSelectBtn; // "Stage1", "Stage2", "Stage3"

    void onEnable() override;
    void onDisable() override;
    void start() override;

    void StageImgSet();
    void ButtonEvent(const std::string& uiName);

    int progress() const { return stageint; }

private:
    void showOnly(int view); // 0..2 a stage page, 3 the page selection screen
    void lockPageButton(size_t index);
    void back();

    int stageint = 0;
    int subscription_ = 0;
};

// The stored stage progress, clamped to 0..26 (a value out of range is logged once).
int readStageProgress();

} // namespace brimvale
