/*
 * Runs a chest's touches: onTriggerEnter filters by tag, and TriggerEvent spawns the touch effect
 * and then either opens the chest or plays the second sound. The open flag never goes back, so the
 * letter is reported once per chest object.
 */
#include "app/stage/TreasureChestEvent.h"

#include "app/stage/AlphabetSetting.h"
#include "app/stage/GameManager.h"
#include "app/stage/StageEffects.h"
#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"

namespace brimvale {

void TreasureChestEvent::start() {
    manager = findStageManager();
    if (!manager)
        bv::Log::info("메니저 연결 안됨");
}

void TreasureChestEvent::onTriggerEnter(bv::Collider& other) {
    if (other.gameObject().compareTag("Dino"))
        TriggerEvent();
}

void TreasureChestEvent::playSound(size_t index) {
    // A missing source or a short sound list means silence; the rest of the touch still runs.
    if (!EfSource || index >= Efsound.size())
        return;
    EfSource->setClip(Efsound[index]);
    EfSource->play();
}

void TreasureChestEvent::TriggerEvent() {
    if (!EfSource)
        EfSource = getComponent<bv::AudioSource>();
    spawnEffect(effect01, transform().position(), transform().rotation());
    if (open) {
        playSound(1);
        return;
    }
    open = true;
    if (auto* anim = getComponent<bv::Animation>())
        anim->play("Ani01");
    // Without a manager the chest still opens, but no letter rises and nothing is marked found.
    if (manager)
        manager->AlphabetEvent(SetAlphabet, transform().position(), transform().rotation());
    if (effect02)
        effect02->setActive(true);
    playSound(0);
    if (manager)
        manager->ItemCheckSet(checkNum);
}

} // namespace brimvale
