#include "app/stage/BtnEventSound.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Resources.h"

namespace brimvale {

void BtnEventSound::AudioPlay() {
    auto* source = getComponent<bv::AudioSource>();
    if (!source)
        source = gameObject().addComponent<bv::AudioSource>();
    // most objects bear no sound's name: only an existing file is loaded, so nothing is logged
    std::shared_ptr<bv::AudioClip> clip;
    if (!bv::Resources::findFile(gameObject().name(), {".ogg", ".wav"}).empty())
        clip = bv::Resources::load<bv::AudioClip>(gameObject().name());
    source->setClip(clip);
    source->play();
}

} // namespace brimvale
