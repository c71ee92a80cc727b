/*
 * Follows NaviManager's current agentObj for dinosaur numbers 10 to 19, until isEatting holds the
 * marker at the place to return to after the meal.
 */
#include "app/world/FollowTransform_meat.h"

#include "app/frame/PublicValue.h"
#include "app/world/NaviManager.h"

namespace brimvale {

void FollowTransform_meat::update() {
    auto* navi = navigationManager ? navigationManager->getComponent<NaviManager>() : nullptr;
    ageobj = navi ? navi->agentObj : nullptr;
    int32_t dino = PublicValue::DinoNumber;
    if (ageobj && !isEatting && dino >= 10 && dino <= 19)
        transform().setPosition(ageobj->transform().position());
}

} // namespace brimvale
