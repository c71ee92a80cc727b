#pragma once
// The hologram's narration: on start it loads the 20 clips of the narration language
// (PublicValue::MultiNarration) from "DetailSounds/<n><Xx>/<i + 1>_<Xx>"; each frame it reads
// the device's tilt: laid screen-up (z below -0.5) stops the narration, turned screen-down
// (z above 0) starts the current dinosaur's clip once, until it has been laid screen-up again.
//
// A language with no clips, a missing clip or a DinoNumber outside 0..19 plays nothing; the
// narration still counts as started.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace bv {
class AudioClip;
}

namespace brimvale {

class HologramAudio : public bv::Component {
public:
    std::vector<std::shared_ptr<bv::AudioClip>> dinoSounds =
        std::vector<std::shared_ptr<bv::AudioClip>>(20); // by dino index; null where none loaded
    bool narration = false;                              // started and not stopped since

    void start() override;
    void update() override;
    void NarrationStart();
    void NarrationStop();

    // "DetailSounds/2En/" for narration language 2; empty for a number with no language.
    static std::string narrationFolder(int32_t narrationLanguage);
};

} // namespace brimvale
