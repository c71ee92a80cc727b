/*
 * Leaves the AR scene by storing a destination number in PublicValue before requesting the loading
 * scene; the counter gates only the way to the menu.
 */
#include "app/capture/ButtonManager_AR.h"

#include "app/frame/PublicValue.h"
#include "engine/core/Engine.h"

namespace brimvale {

void ButtonManager_AR::GoMain() {
    if (flag != 0)
        return;
    PublicValue::SetSceneNumber(0);
    bv::Engine::current().scenes().loadScene("04_Loading");
}

void ButtonManager_AR::GoWorld() {
    PublicValue::SetSceneNumber(2);
    PublicValue::bFromARToWorld = true;
    bv::Engine::current().scenes().loadScene("04_Loading");
}

void ButtonManager_AR::IncreaseFlag() {
    ++flag;
}

// Stops at zero, because GoMain would treat a negative count as blocked too.
void ButtonManager_AR::DecreaseFlag() {
    if (flag > 0)
        --flag;
}

} // namespace brimvale
