/*
 * Turns the stored progress into the look of the stage selection, and named clicks into page
 * changes or scene loads. start reads the progress before StageImgSet, which picks sprites and
 * locks from it and then opens the view PublicDataLoad::stageLoad asks for. ButtonEvent receives
 * clicks while the component is enabled. Page changes go through showOnly; leaving the scene sets
 * a scene number first and then loads "04_Loading".
 */
#include "app/stage/StageManager.h"

#include "app/frame/PublicDataLoad.h"
#include "app/frame/PublicValue.h"
#include "app/stage/BtnEvent.h"
#include "app/stage/GameManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIImage.h"

namespace brimvale {

int readStageProgress() {
    int stored = bv::Prefs::getInt("stage", 0);
    // 26 is a valid value: A to Z are all cleared. Outside the range, -3 becomes 0 and 40 becomes
    // 26; the store itself is not rewritten.
    if (stored >= 0 && stored <= 26)
        return stored;
    // a damaged store must not lock every stage or index past the buttons
    int clamped = stored < 0 ? 0 : 26;
    bv::Log::info("Stored stage progress " + std::to_string(stored) + " is outside 0..26; using " +
                  std::to_string(clamped));
    return clamped;
}

void StageManager::onEnable() {
    // The callback captures this, so the subscription must not outlive the component; onDisable
    // ends it with the id kept here.
    subscription_ = BtnEvent::Subscribe([this](const std::string& name) { ButtonEvent(name); });
}

void StageManager::onDisable() {
    BtnEvent::Unsubscribe(subscription_);
    subscription_ = 0;
}

void StageManager::start() {
    stageint = readStageProgress();
    StageImgSet();
}

void StageManager::lockPageButton(size_t index) {
    if (index >= stageSelectBtn.size() || !stageSelectBtn[index])
        return;
    bv::GameObject* button = stageSelectBtn[index];
    if (auto* image = button->getComponent<bv::UIImage>(); image && index < stageBtnImg.size())
        image->setSprite(stageBtnImg[index]);
    // Both click components go, not just the sprite. Nothing here adds them back, so a later
    // StageImgSet cannot unlock the page again.
    if (auto* control = button->getComponent<bv::Button>())
        button->destroyComponent(control);
    if (auto* click = button->getComponent<BtnEvent>())
        button->destroyComponent(click);
}

void StageManager::StageImgSet() {
    // Each page opens once the one before it is cleared: progress 9 (J is next) locks pages 2 and
    // 3, 10 (K is next) locks only page 3, and 20 locks none.
    if (stageint < 10) {
        lockPageButton(1);
        lockPageButton(2);
    } else if (stageint < 20) {
        lockPageButton(2);
    }
    for (size_t j = 0; j < stageImg.size(); ++j) {
        bv::GameObject* button = stageImg[j];
        if (!button)
            continue;
        auto* image = button->getComponent<bv::UIImage>();
        auto* click = button->getComponent<BtnEvent>();
        if (!image || !click)
            continue;
        int stage = static_cast<int>(j);
        // With progress 3, A to C look cleared, D is next and E to Z look locked. With 26 no stage
        // is next. The sprite lists run parallel to stageImg.
        const auto& sprites = stage < stageint    ? alphabet_On_img
                              : stage == stageint ? alphabet_start_img
                                                  : alphabet_Off_img;
        if (j >= sprites.size())
            continue;
        image->setSprite(sprites[j]);
        image->setNativeSize();
        click->btnActive = stage > stageint;
    }
    // 0 opens the page selection and 1..3 open a stage page, one below in stagePageList. Another
    // value leaves the views as they were.
    switch (PublicDataLoad::stageLoad) {
    case 0:
        showOnly(3);
        break;
    case 1:
        showOnly(0);
        break;
    case 2:
        showOnly(1);
        break;
    case 3:
        showOnly(2);
        break;
    default:
        break;
    }
}

void StageManager::showOnly(int view) {
    for (size_t i = 0; i < stagePageList.size(); ++i)
        if (stagePageList[i])
            stagePageList[i]->setActive(static_cast<int>(i) == view);
}

void StageManager::back() {
    bool pageShowing = false;
    // Only the stage pages count here, not the selection screen at index 3: from a page, back goes
    // up one level; from the selection it leaves the scene.
    for (size_t i = 0; i < 3 && i < stagePageList.size(); ++i)
        if (stagePageList[i] && stagePageList[i]->activeSelf())
            pageShowing = true;
    if (pageShowing) {
        showOnly(3);
        return;
    }
    PublicDataLoad::stageLoad = 0;
    PublicValue::SetSceneNumber(2);
    bv::Engine::current().scenes().loadScene("04_Loading");
    bv::GameObject* loader = bv::GameObject::find("PublicDataLoad");
    auto* data = loader ? loader->getComponent<PublicDataLoad>() : nullptr;
    if (!data) {
        bv::Log::info("PublicDataLoad 이 없어서 배경음악을 로딩하지 못하였습니다.");
        return;
    }
    data->audioSet(0, PublicValue::soundCheck);
}

void StageManager::ButtonEvent(const std::string& uiName) {
    if (uiName == "Stage1") {
        showOnly(0);
    } else if (uiName == "Stage2") {
        showOnly(1);
    } else if (uiName == "Stage3") {
        showOnly(2);
    } else if (uiName == "Back") {
        back();
    } else if (uiName.size() == 7 && uiName.compare(0, 6, "Stage_") == 0 && uiName[6] >= 'A' &&
               uiName[6] <= 'Z') {
        GameManager::SetStage = static_cast<GameManager::Stage>(uiName[6] - 'A');
        PublicValue::SetSceneNumber(3);
        bv::Engine::current().scenes().loadScene("04_Loading");
    }
}

} // namespace brimvale
