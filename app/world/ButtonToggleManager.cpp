#include "app/world/ButtonToggleManager.h"

#include "app/world/NaviManager.h"

namespace brimvale {

void ButtonToggleManager::InitBtnToggle() {
    if (!naviManager)
        return;
    naviManager->SetInitIsMove();
    naviManager->SetInitEat();
    naviManager->SetInitIsAttack();
}

} // namespace brimvale
