#pragma once
// Mixes the playing voices into one output stream at the device rate, resampling each clip
// linearly. A voice is one playback slot (an audio source owns one): a clip, playing or not,
// loop, volume and a position in the clip.
//
// Two clocks move playback forward:
//  - Device: an open SDL audio device pulls samples from its own thread, as a player hears them.
//  - Game: `advance(seconds)` moves every voice by game time and renders nothing, so headless
//    and test runs are deterministic; an open device then plays silence.
// With no device open (none requested, or it failed to open) the game clock is always in use,
// so the engine can call `advance` every frame either way.
//
// All calls are safe from any thread. Unknown voice ids (never made, or destroyed) are ignored
// by setters and read as a stopped voice with no clip.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace bv {

class AudioClip;

using VoiceId = uint32_t;
inline constexpr VoiceId NoVoice = 0;

class AudioMixer {
public:
    enum class Clock { Device, Game };

    // The rate and channel layout to mix at; an opened device may change them to its own.
    explicit AudioMixer(int sampleRate = 48000, int channels = 2);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Opens SDL's default audio device, or SDL's "dummy" driver when headless. On failure logs
    // one line, returns false and keeps mixing on the game clock.
    bool openDevice(bool headless = false);
    void closeDevice();
    bool deviceOpen() const;

    void setClock(Clock clock);
    Clock clock() const;
    int sampleRate() const;
    int channels() const;

    VoiceId createVoice();
    void destroyVoice(VoiceId voice);

    // A different clip stops the voice; setting the clip it already has changes nothing.
    void setClip(VoiceId voice, std::shared_ptr<const AudioClip> clip);
    std::shared_ptr<const AudioClip> clip(VoiceId voice) const;
    // Plays from the start (again, if it was playing). Without a clip nothing plays.
    void play(VoiceId voice);
    // Stops and rewinds.
    void stop(VoiceId voice);
    bool isPlaying(VoiceId voice) const;
    // A clip that is not looped stops and rewinds when its end is reached.
    void setLoop(VoiceId voice, bool loop);
    bool loop(VoiceId voice) const;
    void setVolume(VoiceId voice, float volume); // clamped to 0..1
    float volume(VoiceId voice) const;
    double position(VoiceId voice) const; // seconds into the clip

    // Fire and forget: a voice that frees itself when the clip ends (button and letter sounds).
    VoiceId playOneShot(std::shared_ptr<const AudioClip> clip, float volume = 1.0f);
    void stopAll();
    size_t playingCount() const;

    // Game clock: moves every playing voice by `seconds` (fractions of an output frame carry
    // over to the next call). Does nothing while an open device drives playback.
    void advance(double seconds);

    // Renders `frames` interleaved output frames (channels() samples each) and moves the voices
    // on; the device callback calls it, tests call it to hear what plays.
    void mix(float* out, size_t frames);

private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        double position = 0; // in clip frames
        float volume = 1;
        bool playing = false;
        bool loop = false;
        bool oneShot = false;
    };

    static void deviceCallback(void* user, uint8_t* stream, int bytes);
    void mixLocked(float* out, size_t frames);
    // Moves one voice by `frames` output frames, rendering into `out` when it is not null.
    void runVoice(Voice& voice, float* out, size_t frames);
    void removeFinishedOneShots();
    bool gameClockLocked() const { return device_ == 0 || clock_ == Clock::Game; }

    mutable std::mutex mutex_;
    std::map<VoiceId, Voice> voices_; // ordered, so the mix sums in the same order every run
    VoiceId nextVoice_ = 1;
    int sampleRate_;
    int channels_;
    Clock clock_ = Clock::Device;
    double frameCarry_ = 0;
    uint32_t device_ = 0; // SDL_AudioDeviceID, 0 when closed
};

} // namespace bv
