/*
 * Plays generated clips through AudioMixer and checks timing, mixing and the life of voices. A
 * voice has to be created, given a clip and started before it sounds, while a one-shot brings its
 * own voice. Playback moves on in three ways here: by advance() on the game clock, by mix() as it
 * renders, or by the thread of an opened device. The first two make exact checks possible; the
 * last needs real waiting with a time limit.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"

using namespace bv;

namespace {

// The level is the same throughout because the users of this helper look at timing and ownership,
// not at the sound.
std::shared_ptr<AudioClip> constantClip(double seconds, int rate = 22050, float value = 0.25f,
                                        int channels = 1) {
    auto frames = static_cast<size_t>(seconds * rate);
    return AudioClip::fromSamples("constant", rate, channels,
                                  std::vector<float>(frames * channels, value));
}

// Advances in many small steps as a game would, so rounding that piles up from frame to frame
// would show.
void stepFrames(AudioMixer& mixer, int frames, double dt = 1.0 / 60) {
    for (int i = 0; i < frames; ++i)
        mixer.advance(dt);
}

} // namespace

TEST(AudioMixerTest, ClipPlaysForItsLengthInGameTime) {
    AudioMixer mixer; // no device: game clock
    VoiceId voice = mixer.createVoice();
    mixer.setClip(voice, constantClip(1.0));
    mixer.play(voice);
    stepFrames(mixer, 59);
    EXPECT_TRUE(mixer.isPlaying(voice));
    // One step is 22050 / 60 = 367.5 clip frames, so the position has to keep fractions to stay
    // accurate.
    EXPECT_NEAR(mixer.position(voice), 59.0 / 60, 1e-4);
    stepFrames(mixer, 1);
    EXPECT_FALSE(mixer.isPlaying(voice));
    // Reaching the end rewinds the voice; the position does not stay at 1.0.
    EXPECT_EQ(mixer.position(voice), 0.0);
    EXPECT_EQ(mixer.playingCount(), 0u);
}

TEST(AudioMixerTest, LoopWrapsAndStopRewinds) {
    // The output rate differs from the clip's 16000 on purpose: positions are seconds of the clip
    // and must not depend on either rate.
    AudioMixer mixer(44100);
    VoiceId voice = mixer.createVoice();
    mixer.setClip(voice, constantClip(1.0, 16000));
    mixer.setLoop(voice, true);
    mixer.play(voice);
    stepFrames(mixer, 150); // 2.5 s
    EXPECT_TRUE(mixer.isPlaying(voice));
    // Two full passes of 1 s leave 0.5 of the 2.5 s.
    EXPECT_NEAR(mixer.position(voice), 0.5, 1e-3);

    mixer.play(voice); // again while playing: from the start
    EXPECT_EQ(mixer.position(voice), 0.0);
    stepFrames(mixer, 30);
    mixer.stop(voice);
    EXPECT_FALSE(mixer.isPlaying(voice));
    EXPECT_EQ(mixer.position(voice), 0.0);
    // Time passing must not move a stopped voice.
    stepFrames(mixer, 30);
    EXPECT_EQ(mixer.position(voice), 0.0);
}

TEST(AudioMixerTest, ClipChangesAndUnknownVoices) {
    AudioMixer mixer;
    VoiceId voice = mixer.createVoice();
    mixer.play(voice); // no clip yet
    EXPECT_FALSE(mixer.isPlaying(voice));

    auto music = constantClip(3.0);
    mixer.setClip(voice, music);
    mixer.play(voice);
    stepFrames(mixer, 10);
    mixer.setClip(voice, music); // the same clip keeps playing
    EXPECT_TRUE(mixer.isPlaying(voice));
    // Clips are told apart by object, not by content: this one has the same samples as the first
    // and still stops the voice.
    mixer.setClip(voice, constantClip(3.0)); // another one stops
    EXPECT_FALSE(mixer.isPlaying(voice));

    mixer.destroyVoice(voice);
    // A destroyed voice, the "no voice" value and a number that was not handed out must all be
    // accepted and ignored.
    for (VoiceId gone : {voice, NoVoice, VoiceId{999}}) {
        mixer.setClip(gone, music);
        mixer.play(gone);
        mixer.setVolume(gone, 0.5f);
        EXPECT_FALSE(mixer.isPlaying(gone));
        EXPECT_EQ(mixer.clip(gone), nullptr);
    }
    // The one reference left is the local variable, so the setClip calls on dead voices kept
    // nothing either.
    EXPECT_EQ(music.use_count(), 1); // the mixer holds no clip for a destroyed voice
}

TEST(AudioMixerTest, MixResamplesLinearlyAndAppliesVolume) {
    AudioMixer mixer(48000, 2);
    // a ramp at half the output rate: every other output frame falls between two clip frames
    auto ramp = AudioClip::fromSamples("ramp", 24000, 1, {0.0f, 0.2f, 0.4f, 0.6f});
    VoiceId voice = mixer.createVoice();
    mixer.setClip(voice, ramp);
    mixer.setVolume(voice, 0.5f);
    mixer.play(voice);
    // Filled with a value that no mix can give, so frames the mixer fails to write, silent ones
    // included, stand out.
    std::vector<float> out(10 * 2, -9.0f);
    mixer.mix(out.data(), 10);
    // Each output frame moves 0.5 clip frames. Frame 1 lies between 0 and 0.2, giving 0.1, halved
    // by the volume to 0.05. Frame 6 is the last clip frame, 0.6 x 0.5 = 0.3; frame 7 has no next
    // one to blend with and holds it. From frame 8 the clip is over.
    const float expected[] = {0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.3f, 0.0f, 0.0f};
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(out[i * 2], expected[i], 1e-6) << "frame " << i;
        EXPECT_EQ(out[i * 2 + 1], out[i * 2]) << "mono reaches both channels";
    }
    // Mixing alone moved the voice to its end; advance() was not called.
    EXPECT_FALSE(mixer.isPlaying(voice));

    // stereo keeps its sides; voices add up and the sum is clipped
    auto stereo = AudioClip::fromSamples("sides", 48000, 2, {0.9f, -0.3f, 0.9f, -0.3f});
    VoiceId a = mixer.createVoice(), b = mixer.createVoice();
    for (VoiceId v : {a, b}) {
        mixer.setClip(v, stereo);
        mixer.play(v);
    }
    mixer.mix(out.data(), 2);
    // The left side adds up to 0.9 + 0.9 = 1.8 and is cut to 1. The right side, -0.3 - 0.3 = -0.6,
    // is within range and stays.
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], -0.6f);
}

TEST(AudioMixerTest, OneShotFreesItselfWhenDone) {
    AudioMixer mixer;
    auto click = constantClip(0.1);
    VoiceId shot = mixer.playOneShot(click, 0.7f);
    EXPECT_TRUE(mixer.isPlaying(shot));
    EXPECT_FLOAT_EQ(mixer.volume(shot), 0.7f);
    // The clip lasts 6 frames of 1/60 s; the seventh makes sure the end has passed.
    stepFrames(mixer, 7);
    EXPECT_FALSE(mixer.isPlaying(shot));
    // The voice is gone and not just stopped, so its number no longer leads to a clip.
    EXPECT_EQ(mixer.clip(shot), nullptr);
    EXPECT_EQ(click.use_count(), 1);
    EXPECT_EQ(mixer.playOneShot(nullptr), NoVoice);
}

// The dummy driver pulls samples in real time from its own thread, as a sound card would.
TEST(AudioMixerTest, DummyDeviceDrivesPlayback) {
    AudioMixer mixer;
    ASSERT_TRUE(mixer.openDevice(/*headless=*/true));
    EXPECT_TRUE(mixer.deviceOpen());
    VoiceId voice = mixer.createVoice();
    mixer.setClip(voice, constantClip(0.2));
    mixer.play(voice);
    // On game time this would end the 0.2 s clip many times over.
    mixer.advance(10); // the device's clock rules, not game time
    EXPECT_TRUE(mixer.isPlaying(voice));
    // The limit turns a device that never pulls samples into a failed check instead of an endless
    // loop.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mixer.isPlaying(voice) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(mixer.isPlaying(voice)) << "the device never consumed the clip";

    mixer.setClock(AudioMixer::Clock::Game); // deterministic again, device plays silence
    mixer.play(voice);
    // Longer than the clip, so a device still moving the voice would have finished it by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(mixer.isPlaying(voice));
    mixer.advance(0.25);
    EXPECT_FALSE(mixer.isPlaying(voice));
    mixer.closeDevice();
    EXPECT_FALSE(mixer.deviceOpen());
}
