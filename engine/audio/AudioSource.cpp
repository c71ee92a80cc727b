/*
 * Turns a component's playback calls into voices of an AudioMixer. The clip, loop and volume
 * fields are the source's own record: the main voice is made by the first play() that gets through
 * and filled from them, and the setters pass later changes on to it. One-shots get separate
 * voices, tracked by id. mixer_ is set before a voice id is stored, so a stored id implies a
 * mixer; it is not owned and must outlive the source.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace bv {

namespace {
float clampVolume(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
} // namespace

AudioSource::~AudioSource() {
    if (!mixer_)
        return;
    if (voice_ != NoVoice)
        mixer_->destroyVoice(voice_);
    // Stopping is enough for one-shots, as the mixer's next sweep erases them. Ids that have
    // already finished are ignored.
    for (VoiceId id : oneShots_)
        mixer_->stop(id);
}

AudioMixer& AudioSource::mixer() const {
    // voices stay in the mixer they were made in
    return mixer_ ? *mixer_ : AudioSystem::currentMixer();
}

VoiceId AudioSource::voice() {
    if (voice_ != NoVoice)
        return voice_;
    mixer_ = &mixer();
    voice_ = mixer_->createVoice();
    mixer_->setClip(voice_, clip_);
    mixer_->setLoop(voice_, loop_);
    mixer_->setVolume(voice_, volume_);
    return voice_;
}

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    clip_ = std::move(clip);
    if (voice_ != NoVoice)
        mixer_->setClip(voice_, clip_);
}

void AudioSource::setLoop(bool loop) {
    loop_ = loop;
    if (voice_ != NoVoice)
        mixer_->setLoop(voice_, loop_);
}

void AudioSource::setVolume(float volume) {
    volume_ = clampVolume(volume);
    if (voice_ != NoVoice)
        mixer_->setVolume(voice_, volume_);
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) {
        Log::info("The audio source on \"" + gameObject().name() +
                  "\" is disabled and cannot play");
        return;
    }
    if (!clip_)
        return;
    VoiceId v = voice();
    // The clip field can also be written directly by the type registry, leaving the voice with an
    // older clip. When they match this changes nothing.
    mixer_->setClip(v, clip_);
    mixer_->play(v);
}

// Without a mixer nothing was ever started, so there is nothing to stop.
void AudioSource::stop() {
    if (!mixer_)
        return;
    if (voice_ != NoVoice)
        mixer_->stop(voice_);
    for (VoiceId id : oneShots_)
        mixer_->stop(id);
    oneShots_.clear();
}

bool AudioSource::isPlaying() const {
    return voice_ != NoVoice && mixer_->isPlaying(voice_);
}

double AudioSource::time() const {
    return voice_ != NoVoice ? mixer_->position(voice_) : 0.0;
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip)
        return;
    if (!isActiveAndEnabled()) {
        Log::info("The audio source on \"" + gameObject().name() +
                  "\" is disabled and cannot play");
        return;
    }
    if (!mixer_)
        mixer_ = &mixer();
    // Dropping finished ids before adding one keeps the list from growing with each sound played.
    pruneOneShots();
    // The volume is fixed at the start: a source at 0.5 with scale 0.5 plays at 0.25, and a later
    // setVolume() does not reach it.
    VoiceId id = mixer_->playOneShot(std::move(clip), volume_ * clampVolume(volumeScale));
    if (id != NoVoice)
        oneShots_.push_back(id);
}

void AudioSource::pruneOneShots() {
    std::erase_if(oneShots_, [this](VoiceId id) { return !mixer_->isPlaying(id); });
}

int AudioSource::playingOneShots() const {
    if (!mixer_)
        return 0;
    return static_cast<int>(std::count_if(oneShots_.begin(), oneShots_.end(),
                                          [this](VoiceId id) { return mixer_->isPlaying(id); }));
}

void AudioSource::awake() {
    volume_ = clampVolume(volume_);
} // a scene file may say anything

void AudioSource::onEnable() {
    if (playOnAwake_ && clip_)
        play();
}

void AudioSource::onDisable() {
    stop();
}

} // namespace bv
