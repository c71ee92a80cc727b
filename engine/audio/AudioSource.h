#pragma once
// A sound source on an object: one clip played, stopped, looped, at a volume, plus fire-and-
// forget one-shots. It plays through the mixer of the running engine's AudioSystem.
//
// Lifecycle: when the component becomes enabled with playOnAwake set and a clip, it plays from
// the start; when it is disabled (or its object deactivated) everything it plays stops; when
// it is destroyed its voice is freed. play() without a clip does nothing; play() on a disabled
// source logs one line and does nothing.
//
// Scene-file fields (registerAudioTypes): "clip" (resource path), "loop", "volume",
// "playOnAwake"; operations "Play" and "Stop".

#include <memory>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"

namespace bv {

class AudioClip;

class AudioSource : public Component {
public:
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A different clip stops what the source is playing.
    void setClip(std::shared_ptr<AudioClip> clip);
    bool loop() const { return loop_; }
    void setLoop(bool loop);
    float volume() const { return volume_; }
    void setVolume(float volume); // clamped to 0..1
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool on) { playOnAwake_ = on; }

    // From the start, again if it was playing.
    void play();
    // Stops the clip and the one-shots, and rewinds.
    void stop();
    // The clip (not the one-shots) is playing.
    bool isPlaying() const;
    double time() const; // seconds into the clip
    // Plays `clip` once beside the source's own clip, at volume() x volumeScale.
    void playOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
    int playingOneShots() const;

    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend void registerAudioTypes();
    AudioMixer& mixer() const;
    VoiceId voice(); // made on first use, with the fields as they are then
    void pruneOneShots();

    std::shared_ptr<AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1.0f;
    bool playOnAwake_ = true;

    AudioMixer* mixer_ = nullptr; // the mixer the voices live in
    VoiceId voice_ = NoVoice;
    std::vector<VoiceId> oneShots_;
};

} // namespace bv
