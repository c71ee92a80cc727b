/*
 * Spawns effect01 at the trap's own position and rotation on each trigger entry, without checking
 * what entered.
 */
#include "app/stage/TrapEvent.h"

#include "app/stage/AlphabetSetting.h"
#include "app/stage/StageEffects.h"

namespace brimvale {

void TrapEvent::start() {
    manager = findStageManager();
}

void TrapEvent::onTriggerEnter(bv::Collider&) {
    spawnEffect(effect01, transform().position(), transform().rotation());
}

} // namespace brimvale
