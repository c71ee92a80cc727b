/*
 * Pulls its body to the attractor on each physics step and, in item mode, releases the carried
 * coin on the ground.
 */
#include "app/stage/WalkPlayer.h"

#include "app/stage/CoinEvent.h"
#include "app/stage/MoveCharacterToRotation.h"
#include "app/stage/Planet.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace brimvale {

void WalkPlayer::start() {
    if (auto* rb = getComponent<bv::Rigidbody>()) {
        rb->useGravity = false;
        rb->setFreezeRotation(true);
    }
    myTransform = &transform();
}

void WalkPlayer::fixedUpdate() {
    // myTransform is null until start has run, so no pull happens before gravity and rotation are
    // set up.
    if (attractor && myTransform)
        attractor->Attract(*myTransform);
}

void WalkPlayer::BlackOut() {
    if (dinoCharacter)
        dinoCharacter->BlackOutEvent();
}

void WalkPlayer::onTriggerEnter(bv::Collider& other) {
    // destroy may leave the object alive for a while; the isDestroyed test stops a second ground
    // contact from handing over again.
    if (!item || !other.gameObject().compareTag("Terrain") || gameObject().isDestroyed())
        return;
    CoinEvent* coin = nullptr;
    if (transform().childCount() > 0)
        coin = transform().child(0)->gameObject().getComponent<CoinEvent>();
    if (!coin) {
        bv::Log::info("코인 에러 : " + gameObject().name());
        return;
    }
    // The coin is detached before the carrier is destroyed, or it would go with it; true keeps its
    // world pose.
    coin->transform().setParent(nullptr, true);
    coin->EventStart();
    bv::GameObject::destroy(&gameObject());
}

} // namespace brimvale
