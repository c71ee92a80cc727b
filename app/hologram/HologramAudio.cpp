/*
 * Loads one narration clip per dinosaur at start, then lets the tilt reading start and stop the
 * current one. The narration flag links the two: NarrationStart sets it, NarrationStop clears it,
 * and update starts only while it is clear.
 */
#include "app/hologram/HologramAudio.h"

#include "app/frame/PublicValue.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/input/Input.h"

namespace brimvale {

std::string HologramAudio::narrationFolder(int32_t n) {
    std::string suffix = narrationSuffix(n);
    if (suffix.empty())
        return {};
    // The suffix opens with a separator that the folder name drops: "_En" becomes "En", while the
    // clip names keep it, as in "1_En".
    return "DetailSounds/" + std::to_string(n) + suffix.substr(1) + "/";
}

void HologramAudio::start() {
    dinoSounds.assign(DinoSpeciesCount, nullptr);
    const int32_t language = PublicValue::MultiNarration;
    const std::string folder = narrationFolder(language);
    if (folder.empty())
        return;
    const std::string suffix = narrationSuffix(language);
    for (int i = 0; i < DinoSpeciesCount; ++i)
        dinoSounds[size_t(i)] =
            bv::Resources::load<bv::AudioClip>(folder + std::to_string(i + 1) + suffix);
}

void HologramAudio::update() {
    // From -0.5 up to and including 0 neither branch acts, so small wobbles near the edge do not
    // switch the narration back and forth.
    const float z = bv::Input::acceleration().z;
    if (z < -0.5f)
        NarrationStop();
    else if (z > 0 && !narration)
        NarrationStart();
}

void HologramAudio::NarrationStart() {
    const int32_t n = PublicValue::DinoNumber;
    std::shared_ptr<bv::AudioClip> clip;
    if (n >= 0 && static_cast<size_t>(n) < dinoSounds.size())
        clip = dinoSounds[size_t(n)];
    if (auto* source = getComponent<bv::AudioSource>()) {
        source->setClip(clip);
        source->play();
    } else {
        bv::Log::info("The hologram's narration has no audio source");
    }
    // Set even when nothing could play; otherwise update would try again on each frame spent
    // screen-down.
    narration = true;
}

void HologramAudio::NarrationStop() {
    if (auto* source = getComponent<bv::AudioSource>())
        source->stop();
    narration = false;
}

} // namespace brimvale
