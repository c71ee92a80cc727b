/*
 * Connects audio to the engine's data loading: clips get a loader that resolves a resource path to
 * a file, and AudioSource gets its named fields and operations.
 */
#include "engine/audio/AudioResources.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/TypeRegistry.h"

namespace bv {

void installAudioLoader() {
    Resources::setLoader<AudioClip>([](const std::string& path) -> std::shared_ptr<AudioClip> {
        std::string file = Resources::findFile(path, {".ogg", ".wav"});
        if (file.empty()) {
            Log::info("Audio clip not found: " + Resources::resourcePath(path) + ".ogg or .wav");
            return nullptr;
        }
        return AudioClip::loadFile(file);
    });
}

void registerAudioTypes() {
    installAudioLoader();
    // The fields are pointers to private members, reachable through the friend declaration. Writes
    // through them bypass the setters, so AudioSource::awake clamps the volume again.
    TypeRegistry::instance()
        .add<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip_)
        .field("loop", &AudioSource::loop_)
        .field("volume", &AudioSource::volume_)
        .field("playOnAwake", &AudioSource::playOnAwake_)
        .op("Play", &AudioSource::play)
        .op("Stop", &AudioSource::stop);
}

} // namespace bv
