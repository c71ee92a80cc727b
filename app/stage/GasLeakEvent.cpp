/*
 * Loops without end in one routine: effect and sound, 3 seconds, stop, 7 seconds of quiet.
 */
#include "app/stage/GasLeakEvent.h"

#include "app/stage/StageEffects.h"
#include "engine/audio/AudioSource.h"

namespace brimvale {

bv::Routine GasLeakEvent::GasLeakStart() {
    for (;;) {
        spawnEffect(effect01, transform().position(), transform().rotation());
        auto* source = getComponent<bv::AudioSource>();
        if (source)
            source->play();
        co_await bv::WaitSeconds{3};
        // Looked up again because the audio source may have been removed during the wait.
        if ((source = getComponent<bv::AudioSource>()))
            source->stop();
        co_await bv::WaitSeconds{7};
    }
}

} // namespace brimvale
