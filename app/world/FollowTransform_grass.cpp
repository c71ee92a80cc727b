/*
 * Reads agentObj from NaviManager anew each frame, so a newly chosen dinosaur is followed at once,
 * but only for dinosaur numbers 0 to 9.
 */
#include "app/world/FollowTransform_grass.h"

#include "app/frame/PublicValue.h"
#include "app/world/NaviManager.h"

namespace brimvale {

void FollowTransform_grass::update() {
    auto* navi = navigationManager ? navigationManager->getComponent<NaviManager>() : nullptr;
    ageobj = navi ? navi->agentObj : nullptr;
    int32_t dino = PublicValue::DinoNumber;
    if (ageobj && !isEatting && dino >= 0 && dino <= 9)
        transform().setPosition(ageobj->transform().position());
}

} // namespace brimvale
