/*
 * Walks the player through selecting, viewing, moving and feeding a dinosaur; which help button is
 * visible marks how far the tour has come. HelpStart prepares the overlay and shows button 0. Each
 * press returns through the BtnHelpEvent subscription to HelpEvnet, which drives the world objects
 * and reveals the next button, at once through BtnCheck or later through StepWait. The buttons
 * follow in the order 0 to 7, then 9, whose press stores the completion and changes the scene.
 * HelpStart has to come first because it activates dinoObj, which step 0 selects.
 */
#include "app/menu/HelpManager.h"

#include <algorithm>

#include "app/frame/PublicValue.h"
#include "app/menu/BtnHelpEvent.h"
#include "app/world/ButtonToggleManager.h"
#include "app/world/FollowTransform_meat.h"
#include "app/world/FollowTrasform_camera.h"
#include "app/world/NaviManager.h"
#include "app/world/WorldCamera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HitArea.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIImage.h"

namespace brimvale {

void HelpManager::start() {
    helpMode = true;
}

void HelpManager::onEnable() {
    // The handler captures this, so it must not stay subscribed once the component is disabled;
    // the id kept here lets onDisable remove it.
    subscription_ = BtnHelpEvent::OnClickedHelp().subscribe(
        [this](const std::string& uiname, int step) { HelpEvnet(uiname, step); });
}

void HelpManager::onDisable() {
    if (subscription_ >= 0)
        BtnHelpEvent::OnClickedHelp().unsubscribe(subscription_);
    // -1 means no subscription, so a second disable does not unsubscribe the same id again.
    subscription_ = -1;
}

void HelpManager::HelpStart() {
    if (bv::Prefs::getInt("helpmode", 0) != 0) {
        helpMode = false;
        if (helpCanvas)
            bv::GameObject::destroy(helpCanvas);
        bv::GameObject::destroy(&gameObject());
        return;
    }
    if (helpCanvas) {
        helpCanvas->setActive(true);
        const bv::Vec2 screen = bv::UI::screenSize();
        const int width = static_cast<int>(screen.x), height = static_cast<int>(screen.y);
        // Integer division makes this true only on a screen wider than tall: 1920x1080 gives 1080
        // / 1920 = 0, while a square one gives 1 and keeps the canvas's own match. The width is
        // tested first to avoid dividing by zero.
        if (width > 0 && height / width <= 0)
            if (auto* canvas = helpCanvas->getComponent<bv::Canvas>())
                canvas->setMatch(LandscapeMatch);
    }
    // Emptied first so that a repeated call does not gather the same hit areas twice.
    colliderArray.clear();
    if (uiRoot)
        for (bv::HitArea* h : uiRoot->getComponentsInChildren<bv::HitArea>(true))
            colliderArray.push_back(h);
    UiColliderSet(false);
    // the tour's dinosaur takes part even when the child has not colored it yet
    if (dinoObj && !dinoObj->activeSelf())
        dinoObj->setActive(true);
    LanguageSet();
    BtnCheck(0);
}

void HelpManager::actionDetail() {
    if (WorldCam)
        WorldCam->SetDetail();
    if (FollowCam)
        FollowCam->SetCamDummyMove();
    if (BtnToggle)
        BtnToggle->ClickDetail();
}

void HelpManager::actionMove() {
    if (Navi) {
        Navi->SetIsMoveTrue();
        Navi->SetInitIsAttack();
    }
    if (BtnToggle)
        BtnToggle->ClickMove();
    if (Navi)
        Navi->SetInitEat();
}

void HelpManager::actionEat() {
    if (BtnToggle)
        BtnToggle->ClickEat();
    if (Navi) {
        Navi->SetInitIsAttack();
        Navi->SetInitIsMove();
        Navi->SetIsEat();
    }
}

void HelpManager::HelpEvnet(std::string /*uiname*/, int step) {
    switch (step) {
    case 0:
        if (WorldCam)
            WorldCam->SelectDinos(dinoObj, 11);
        BtnCheck(1);
        break;
    case 1:
    case 2:
        // Step 1 brings up button 2 and step 2 brings up button 3, each after 2.5 seconds with no
        // help button showing.
        actionDetail();
        show(step, false);
        startRoutine(StepWait(step + 1));
        break;
    case 3:
        actionMove();
        BtnCheck(4);
        break;
    case 4:
        if (_agent)
            _agent->SetDestPosition(walkPoint);
        show(4, false);
        BtnCheck(5);
        break;
    case 5:
        actionMove();
        BtnCheck(6);
        break;
    case 6:
        actionEat();
        BtnCheck(7);
        break;
    case 7:
        if (WorldCam && WorldCam->followTransform2)
            if (auto* meat = WorldCam->followTransform2->getComponent<FollowTransform_meat>())
                meat->isEatting = true;
        if (_agent)
            _agent->SetDestPosition(foodPoint);
        startRoutine(StepWait(9, 1.0f));
        show(7, false);
        break;
    case 8:
        actionEat();
        BtnCheck(10);
        break;
    case 9:
        bv::Prefs::setInt("helpmode", 1);
        bv::Engine::current().scenes().loadScene("06_Stage");
        break;
    default:
        break;
    }
}

void HelpManager::UiColliderSet(bool check) {
    for (bv::HitArea* h : colliderArray)
        if (h)
            h->setEnabled(check);
}

void HelpManager::show(int num, bool on) {
    // The sign is checked before the cast, since a negative number would become a huge size_t
    // index.
    if (num >= 0 && num < static_cast<int>(helpBtn.size()) && helpBtn[size_t(num)])
        helpBtn[size_t(num)]->setActive(on);
}

void HelpManager::BtnCheck(int num) {
    for (bv::GameObject* b : helpBtn)
        if (b)
            b->setActive(false);
    show(num, true);
}

void HelpManager::LanguageSet() {
    const std::vector<std::shared_ptr<bv::Sprite>>* set = nullptr;
    switch (PublicValue::MultiNarration) {
    case 1:
        set = &helpkr;
        break;
    case 2:
        set = &helpen;
        break;
    case 3:
        set = &helpcn;
        break;
    case 4:
        set = &helpjp;
        break;
    default:
        return;
    }
    // The shorter list sets the limit: 11 images with 9 sprites change only the first 9.
    const size_t n = std::min(helpimg.size(), set->size());
    for (size_t i = 0; i < n; ++i)
        if (helpimg[i] && (*set)[i])
            helpimg[i]->setSprite((*set)[i]);
}

bv::Routine HelpManager::StepWait(int num) {
    co_await bv::WaitSeconds{2.5f};
    show(num, true);
}

bv::Routine HelpManager::StepWait(int num, float time) {
    co_await bv::WaitSeconds{time};
    // Checked again in each frame, so the button waits for as long as isEat stays set; without
    // Navi it appears right after the delay.
    while (Navi && Navi->isEat)
        co_await bv::NextFrame{};
    show(num, true);
}

} // namespace brimvale
