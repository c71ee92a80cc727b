/*
 * Chooses the mixer's device and clock from the output mode and hands it the frame time, which it
 * ignores while an open device drives playback.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/core/Engine.h"

namespace bv {

AudioSystem::AudioSystem(Output output) {
    if (output == Output::Device) {
        mixer_.openDevice(false);
        mixer_.setClock(AudioMixer::Clock::Device);
    } else if (output == Output::Dummy) {
        mixer_.openDevice(true);
        mixer_.setClock(AudioMixer::Clock::Game);
    } else {
        mixer_.setClock(AudioMixer::Clock::Game);
    }
}

void AudioSystem::beginFrame() {
    if (Engine* e = Engine::tryCurrent())
        mixer_.advance(e->unscaledDeltaTime());
}

AudioMixer& AudioSystem::currentMixer() {
    if (Engine* e = Engine::tryCurrent())
        if (AudioSystem* s = e->subsystem<AudioSystem>())
            return s->mixer();
    // Made on the first call that finds no system and shared by later ones, so voices created in
    // it keep their settings.
    static AudioMixer standIn;
    return standIn;
}

} // namespace bv
