/*
 * Sums the playing voices into interleaved float output and moves their positions on. Playback is
 * driven either by SDL's audio thread through deviceCallback or by advance() on the game clock.
 * Both paths end in runVoice, followed by a sweep that erases finished one-shots. One mutex guards
 * the voice table, output format, clock and device id; mixLocked, runVoice and
 * removeFinishedOneShots expect it to be held. It is not recursive, so a method must not call a
 * public one while holding it.
 */
#include "engine/audio/AudioMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace bv {

AudioMixer::AudioMixer(int sampleRate, int channels)
    : sampleRate_(std::clamp(sampleRate, 8000, 384000)), channels_(std::clamp(channels, 1, 8)) {
    // Debug builds stop on a rate or channel count outside the ranges above; with NDEBUG the
    // clamped values are used.
    assert(sampleRate == sampleRate_ && channels == channels_);
}

AudioMixer::~AudioMixer() {
    closeDevice();
}

bool AudioMixer::openDevice(bool headless) {
    closeDevice();
    // the dummy driver consumes samples in real time with no sound card, as CI machines need
    if (headless)
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    // SDL counts subsystem inits, so a success here is paired with one SDL_QuitSubSystem, on the
    // failure path below or in closeDevice().
    int initFailed = SDL_InitSubSystem(SDL_INIT_AUDIO);
    // The driver is picked during the init, so the override can go now; left set, it would force
    // the dummy driver on a later windowed open.
    if (headless)
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (initFailed != 0) {
        Log::info(std::string("Cannot open the audio device: ") + SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    {
        std::lock_guard lock(mutex_);
        want.freq = sampleRate_;
        want.channels = static_cast<Uint8>(channels_);
    }
    want.format = AUDIO_F32SYS;
    want.samples = 1024;
    want.callback = deviceCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The device may change rate and channel count but not the sample format, so SDL converts if
    // needed and the callback can write floats.
    SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (id == 0 || have.channels < 1 || have.channels > 8) {
        Log::info(std::string("Cannot open the audio device: ") + SDL_GetError());
        if (id != 0)
            SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        sampleRate_ = have.freq;
        channels_ = have.channels;
        // The carried fraction was measured in frames of the old rate.
        frameCarry_ = 0;
        device_ = id;
    }
    // SDL opens devices paused. Unpausing after the rate and channels are stored keeps the
    // callback from mixing with the old layout.
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void AudioMixer::closeDevice() {
    uint32_t id = 0;
    {
        std::lock_guard lock(mutex_);
        // Taking the id out under the lock leaves one caller to close the device; a second call
        // finds 0 and returns. From here advance() drives playback.
        std::swap(id, device_);
    }
    if (id == 0)
        return;
    // outside the lock: closing waits for a callback that may be waiting for the lock
    SDL_CloseAudioDevice(id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioMixer::deviceOpen() const {
    std::lock_guard lock(mutex_);
    return device_ != 0;
}

void AudioMixer::setClock(Clock clock) {
    std::lock_guard lock(mutex_);
    clock_ = clock;
    frameCarry_ = 0;
}

AudioMixer::Clock AudioMixer::clock() const {
    std::lock_guard lock(mutex_);
    return clock_;
}

int AudioMixer::sampleRate() const {
    std::lock_guard lock(mutex_);
    return sampleRate_;
}

int AudioMixer::channels() const {
    std::lock_guard lock(mutex_);
    return channels_;
}

VoiceId AudioMixer::createVoice() {
    std::lock_guard lock(mutex_);
    VoiceId id = nextVoice_++;
    // After 4294967295 the counter wraps to 0, which means NoVoice, so it skips to 1.
    if (nextVoice_ == NoVoice)
        nextVoice_ = 1;
    voices_[id] = Voice{};
    return id;
}

void AudioMixer::destroyVoice(VoiceId voice) {
    std::shared_ptr<const AudioClip> released; // freed after the lock is let go
    std::lock_guard lock(mutex_);
    if (auto it = voices_.find(voice); it != voices_.end()) {
        released = std::move(it->second.clip);
        voices_.erase(it);
    }
}

void AudioMixer::setClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(voice);
    if (it == voices_.end() || it->second.clip == clip)
        return;
    std::swap(it->second.clip, clip); // the old clip dies after the lock is let go
    // A position counted in the old clip's frames means nothing in the new one.
    it->second.playing = false;
    it->second.position = 0;
}

std::shared_ptr<const AudioClip> AudioMixer::clip(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(voice);
    return it == voices_.end() ? nullptr : it->second.clip;
}

void AudioMixer::play(VoiceId voice) {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(voice);
    if (it == voices_.end())
        return;
    it->second.position = 0;
    it->second.playing = it->second.clip != nullptr;
}

void AudioMixer::stop(VoiceId voice) {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(voice);
    if (it == voices_.end())
        return;
    it->second.playing = false;
    it->second.position = 0;
}

bool AudioMixer::isPlaying(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(voice);
    return it != voices_.end() && it->second.playing;
}

void AudioMixer::setLoop(VoiceId voice, bool loop) {
    std::lock_guard lock(mutex_);
    if (auto it = voices_.find(voice); it != voices_.end())
        it->second.loop = loop;
}

bool AudioMixer::loop(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(voice);
    return it != voices_.end() && it->second.loop;
}

void AudioMixer::setVolume(VoiceId voice, float volume) {
    std::lock_guard lock(mutex_);
    // NaN is tested first because std::clamp would pass it through.
    if (auto it = voices_.find(voice); it != voices_.end())
        it->second.volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

float AudioMixer::volume(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0.0f : it->second.volume;
}

double AudioMixer::position(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(voice);
    if (it == voices_.end() || !it->second.clip)
        return 0;
    // Clip frames over the clip's own rate: frame 22050 of a 44100 Hz clip is 0.5 seconds,
    // whatever the output rate.
    return it->second.position / it->second.clip->sampleRate();
}

VoiceId AudioMixer::playOneShot(std::shared_ptr<const AudioClip> clip, float volume) {
    if (!clip)
        return NoVoice;
    // These calls take the lock themselves, so it is taken here only after them. Until then the
    // voice is not marked as a one-shot, so a sweep on the audio thread cannot erase it for not
    // playing yet; both flags are then set under one lock.
    VoiceId id = createVoice();
    setClip(id, std::move(clip));
    setVolume(id, volume);
    std::lock_guard lock(mutex_);
    Voice& v = voices_[id];
    v.oneShot = true;
    v.playing = true;
    return id;
}

void AudioMixer::stopAll() {
    std::lock_guard lock(mutex_);
    for (auto& [id, v] : voices_) {
        v.playing = false;
        v.position = 0;
    }
    // Erasing waits until the loop is done, as it would invalidate the iterator in use. Ordinary
    // voices stay, stopped and rewound.
    removeFinishedOneShots();
}

size_t AudioMixer::playingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(voices_.begin(), voices_.end(),
                                             [](const auto& e) { return e.second.playing; }));
}

void AudioMixer::advance(double seconds) {
    std::lock_guard lock(mutex_);
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // times.
    if (!gameClockLocked() || !(seconds > 0))
        return;
    // At 44100 Hz, 0.125 s is 5512.5 frames: the first call moves 5512 and carries 0.5, the second
    // moves 5513 and carries 0. Without the carry, playback would fall behind game time.
    double exact = seconds * sampleRate_ + frameCarry_;
    double whole = std::floor(exact);
    frameCarry_ = exact - whole;
    auto frames = static_cast<size_t>(whole);
    for (auto& [id, v] : voices_)
        if (v.playing && v.clip)
            runVoice(v, nullptr, frames);
    removeFinishedOneShots();
}

// Renders on either clock and moves the voices. The buffer must hold frames * channels() floats.
void AudioMixer::mix(float* out, size_t frames) {
    std::lock_guard lock(mutex_);
    mixLocked(out, frames);
}

void AudioMixer::deviceCallback(void* user, uint8_t* stream, int bytes) {
    auto* self = static_cast<AudioMixer*>(user);
    std::lock_guard lock(self->mutex_);
    // The open device still asks for data on the game clock. Positions are left alone here, or
    // they would move both in this callback and in advance().
    if (self->clock_ == Clock::Game) {
        std::memset(stream, 0, static_cast<size_t>(bytes));
        return;
    }
    // SDL counts bytes: 8192 bytes of stereo floats are 1024 frames of 8 bytes.
    const size_t frameBytes = sizeof(float) * static_cast<size_t>(self->channels_);
    self->mixLocked(reinterpret_cast<float*>(stream), static_cast<size_t>(bytes) / frameBytes);
}

void AudioMixer::mixLocked(float* out, size_t frames) {
    std::fill(out, out + frames * static_cast<size_t>(channels_), 0.0f);
    for (auto& [id, v] : voices_)
        if (v.playing && v.clip)
            runVoice(v, out, frames);
    // Clamping waits for the full sum, so voices of 0.9, 0.6 and -0.7 give 0.8; clamping after
    // each voice would give 0.3.
    for (size_t i = 0; i < frames * static_cast<size_t>(channels_); ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    removeFinishedOneShots();
}

void AudioMixer::runVoice(Voice& v, float* out, size_t frames) {
    const AudioClip& clip = *v.clip;
    const size_t clipFrames = clip.frames();
    const auto length = static_cast<double>(clipFrames);
    // Clip frames per output frame: a 22050 Hz clip on a 44100 Hz output moves 0.5 at a time.
    const double step = static_cast<double>(clip.sampleRate()) / sampleRate_;
    // Returns whether the voice still has a frame to play. A loop keeps its overshoot, so 100.5 in
    // a 100-frame clip becomes 0.5 and the timing does not drift. An empty clip ends even when
    // looped, since fmod by zero would give NaN.
    auto wrapOrEnd = [&] {
        if (v.position < length)
            return true;
        if (v.loop && length > 0) {
            v.position = std::fmod(v.position, length);
            return true;
        }
        v.playing = false;
        v.position = 0;
        return false;
    };

    // Without a buffer the whole span is one jump; fmod copes with a jump over several loops.
    if (!out) {
        v.position += step * static_cast<double>(frames);
        wrapOrEnd();
        return;
    }
    const int outChannels = channels_;
    const int clipChannels = clip.channels();
    for (size_t i = 0; i < frames; ++i) {
        if (!wrapOrEnd())
            return;
        const auto a = static_cast<size_t>(v.position);
        const auto t = static_cast<float>(v.position - static_cast<double>(a));
        // The last frame blends towards frame 0 in a loop, which avoids a step at the seam, and
        // otherwise towards itself, so no sample past the end is read. At position 10.25 the
        // result is frame 10 plus a quarter of the way to frame 11.
        const size_t b = a + 1 < clipFrames ? a + 1 : (v.loop ? 0 : a);
        auto at = [&](int c) {
            float s0 = clip.sample(a, c), s1 = clip.sample(b, c);
            return (s0 + (s1 - s0) * t) * v.volume;
        };
        float* frame = out + i * static_cast<size_t>(outChannels);
        if (clipChannels == 1) {
            float s = at(0);
            for (int c = 0; c < outChannels; ++c)
                frame[c] += s;
        } else if (outChannels == 1) {
            // The average keeps a mono mixdown within the clip's own range.
            float sum = 0;
            for (int c = 0; c < clipChannels; ++c)
                sum += at(c);
            frame[0] += sum / static_cast<float>(clipChannels);
        } else {
            // Channels pair up by index. A six-channel clip on stereo plays its first two, and a
            // stereo clip on four outputs adds nothing to the last two.
            for (int c = 0; c < std::min(outChannels, clipChannels); ++c)
                frame[c] += at(c);
        }
        v.position += step;
    }
    // A clip that ends exactly on the last frame of this block is stopped now, so the caller's
    // sweep can remove a one-shot without waiting for the next block.
    wrapOrEnd();
}

void AudioMixer::removeFinishedOneShots() {
    std::erase_if(voices_, [](const auto& e) { return e.second.oneShot && !e.second.playing; });
}

} // namespace bv
