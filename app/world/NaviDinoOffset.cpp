/*
 * Changes baseOffset of the agent NaviManager is steering, a little each frame, depending on the
 * distance to the meat.
 */
#include "app/world/NaviDinoOffset.h"

#include "app/frame/PublicValue.h"
#include "app/world/NaviManager.h"
#include "app/world/WorldCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"

namespace brimvale {

void NaviDinoOffset::start() {
    if (auto* obj = bv::GameObject::find("NavigationManager"))
        _agent = obj->getComponent<NaviManager>();
    food_meat = bv::GameObject::find("food_meat");
    if (auto* obj = bv::GameObject::find("Main Camera"))
        worldCam = obj->getComponent<WorldCamera>();
}

void NaviDinoOffset::update() {
    int32_t dino = PublicValue::DinoNumber;
    if ((dino != 12 && dino != 19) || !_agent || !food_meat || !_agent->agent)
        return;
    float d = bv::distance(food_meat->transform().position(), transform().position());
    // A reference, so the additions below change the agent itself.
    float& h = _agent->agent->baseOffset;
    float dt = bv::Time::deltaTime();
    // Sinking from 1.5 to 0.1 at 0.7 per second takes 2 seconds. Once the meal clears isEat, the
    // other branch lifts the flyer again while it is within 2 of the meat.
    if (_agent->isEat && worldCam && worldCam->isStartToEat) {
        if (d < 2.5f && d > 0.5f && h > 0.1f)
            h += dt * -0.7f;
    } else if (d < 2 && h < 1.5f) {
        h += dt * 0.7f;
    }
}

} // namespace brimvale
