// Audio sources playing on the game clock: play, stop, loop, one-shots, scene files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioResources.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

using namespace bv;
namespace fs = std::filesystem;

namespace {

// A constant tone of `seconds` at 1000 samples per second.
std::shared_ptr<AudioClip> tone(double seconds, float level = 0.5f) {
    // At this rate one sample is one millisecond, so 0.25 s is 250 samples and lengths are easy to
    // compare with frame times.
    auto n = static_cast<size_t>(seconds * 1000);
    return AudioClip::fromSamples("tone", 1000, 1, std::vector<float>(n, level));
}

// A mono 16-bit PCM WAV file.
void writeWav(const fs::path& path, int rate, const std::vector<int16_t>& samples) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    // Numbers go out in memory order, which is the order WAV wants on a little-endian machine.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    out << "RIFF";
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header minus 8 is 36, plus the
    // samples. For 8000 samples that is 36 + 16000 = 16036.
    u32(36 + data);
    out << "WAVEfmt ";
    // The format block is 16 bytes: PCM, one channel, the rate, bytes per second, bytes per frame
    // and bits per sample. With 2 bytes per frame the byte rate is twice the sample rate.
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * 2));
    u16(2);
    u16(16);
    out << "data";
    u32(data);
    out.write(reinterpret_cast<const char*>(samples.data()), data);
}

// An engine with an audio system and an open scene, running at 0.1 s a frame so that frame counts
// turn into time easily. No device is asked for; time moves only when a test steps the engine or
// mixes by hand.
class Sources : public ::testing::Test {
protected:
    Sources() : engine(config()) {
        // The engine takes ownership; the pointer is kept only to reach the mixer.
        audio = engine.addSubsystem(std::make_unique<AudioSystem>());
        engine.scenes().createScene("Test");
    }
    // Static because it is called while the fixture's members are still being constructed.
    static EngineConfig config() {
        EngineConfig c;
        c.frameTime = 0.1f;
        return c;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.step();
    }
    // The source goes into the open scene with its default settings, among them play on awake.
    AudioSource* makeSource(const char* name = "Speaker") {
        return GameObject::create(name)->addComponent<AudioSource>();
    }

    // Declared before the engine, so it is built first and destroyed last and also sees what the
    // engine logs while starting and closing.
    LogCapture log;
    Engine engine;
    AudioSystem* audio = nullptr;
};

TEST_F(Sources, PlayStopAndLoopFollowGameTime) {
    AudioSource* s = makeSource();
    EXPECT_FALSE(s->isPlaying()); // play on awake without a clip plays nothing
    s->setClip(tone(0.45));
    s->play();
    EXPECT_TRUE(s->isPlaying());
    // Four frames reach 0.4 s of 0.45; the fifth passes the end, which stops the source and
    // rewinds it.
    frames(4);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.4, 1e-3);
    frames(1);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_DOUBLE_EQ(s->time(), 0.0);

    s->setLoop(true);
    s->play();
    frames(12);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.3, 1e-3); // 1.2 s into a 0.45 s loop
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_DOUBLE_EQ(s->time(), 0.0);

    // another clip stops the playing one; the same clip again changes nothing
    s->play();
    frames(1);
    s->setClip(s->clip());
    EXPECT_TRUE(s->isPlaying());
    s->setClip(tone(1));
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(Sources, OneShotsPlayBesideTheClipAtTheSourceVolume) {
    AudioSource* s = makeSource();
    s->setVolume(0.5f);
    // A one-shot does not make isPlaying() true, since that tells only about the source's own
    // clip. The null one below is ignored, so the count stays at 1.
    s->playOneShot(tone(0.25, 0.5f), 0.5f);
    s->playOneShot(nullptr);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->playingOneShots(), 1);
    // Room for one frame of two channels, the mixer's output layout here.
    float out[2] = {0, 0};
    audio->mixer().mix(out, 1);
    EXPECT_NEAR(out[0], 0.125f, 1e-4); // 0.5 level x 0.5 volume x 0.5 scale
    EXPECT_NEAR(out[1], 0.125f, 1e-4);
    // 0.3 s is more than the 0.25 s of the one-shot, which must then have freed its voice by
    // itself.
    frames(3);
    EXPECT_EQ(s->playingOneShots(), 0);
    EXPECT_EQ(audio->mixer().playingCount(), 0u);

    s->playOneShot(tone(1));
    // stop() ends the one-shots too, not only the clip.
    s->stop();
    EXPECT_EQ(s->playingOneShots(), 0);
}

TEST_F(Sources, DisablingStopsEverythingAndDestroyingFreesTheVoice) {
    AudioSource* s = makeSource();
    s->setClip(tone(5));
    s->setPlayOnAwake(false);
    s->play();
    s->playOneShot(tone(5));
    // One voice for the clip and one for the one-shot; disabling must silence both.
    ASSERT_EQ(audio->mixer().playingCount(), 2u);
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(audio->mixer().playingCount(), 0u);

    // Playing on a disabled source is refused with a log line, not put off until it is enabled.
    s->play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(log.contains("The audio source on \"Speaker\" is disabled and cannot play"));

    s->setEnabled(true);
    EXPECT_FALSE(s->isPlaying()); // play on awake is off
    s->play();
    GameObject::destroy(&s->gameObject());
    // The step lets the destruction take effect. A 5 s clip cannot end by itself in 0.1 s, so a
    // count of zero means that its voice was released.
    frames(1);
    EXPECT_EQ(audio->mixer().playingCount(), 0u);
}

// With no audio system nothing moves the playing time, so a source stays playing even after a
// frame longer than its 0.01 s clip.
TEST(SourcesWithoutAudioSystem, RememberWhatTheyPlay) {
    Engine engine;
    engine.scenes().createScene("Test");
    auto* s = GameObject::create("Quiet")->addComponent<AudioSource>();
    s->setClip(tone(0.01));
    s->play();
    engine.step();
    EXPECT_TRUE(s->isPlaying());
}

// Loads clips by name from a temporary asset folder. The folder is made by writeWav, so a test has
// to write its sounds before it builds objects.
class SceneSources : public ::testing::Test {
protected:
    void SetUp() override {
        savedAssets = Paths::assetDir();
        Paths::setAssetDir(dir.string());
        // Resources found by earlier tests must not answer for names in this folder. TearDown
        // clears again so that these clips do not reach later tests.
        Resources::clearCache();
        // Makes "AudioSource" known as a component type, which the JSON scene below depends on.
        registerAudioTypes();
        engine.addSubsystem(std::make_unique<AudioSystem>());
    }
    void TearDown() override {
        Resources::clearCache();
        Paths::setAssetDir(savedAssets);
        fs::remove_all(dir);
    }

    LogCapture log;
    fs::path dir = fs::temp_directory_path() / ("bv_audio_source_" + std::to_string(::getpid()));
    std::string savedAssets;
    Engine engine;
};

TEST_F(SceneSources, ClipFromResourcesPlaysOnAwakeAndAgainOnReactivation) {
    writeWav(dir / "Resources" / "Sounds" / "chime.wav", 8000, std::vector<int16_t>(8000, 1000));
    Scene* scene = engine.scenes().createScene("Test");
    nlohmann::json doc = nlohmann::json::parse(R"({"objects": [
        {"name": "Bell", "components": [
            {"type": "AudioSource", "clip": "Sounds/chime", "loop": true, "volume": 2}]},
        {"name": "Mute", "components": [
            {"type": "AudioSource", "clip": "Sounds/missing", "playOnAwake": true}]}]})");
    // Builds into the open scene at once, without a file and without waiting for a frame, so the
    // checks below run before the first step.
    ASSERT_TRUE(SceneLoader::buildFromJson(*scene, doc, "test"));
    auto* bell = GameObject::find("Bell")->getComponent<AudioSource>();
    ASSERT_TRUE(bell->clip());
    EXPECT_EQ(bell->clip()->sampleRate(), 8000);
    EXPECT_DOUBLE_EQ(bell->clip()->length(), 1.0);
    EXPECT_TRUE(bell->isPlaying());
    EXPECT_TRUE(bell->loop());
    // The file asks for 2; volume is held to at most 1.
    EXPECT_FLOAT_EQ(bell->volume(), 1.0f);
    // A missing clip is logged but does not fail the build: Mute exists and stays silent, though
    // it is set to play on awake.
    EXPECT_TRUE(log.containsSubstring("Audio clip not found: "));
    EXPECT_TRUE(log.containsSubstring("Resources/Sounds/missing.ogg or .wav"));
    EXPECT_FALSE(GameObject::find("Mute")->getComponent<AudioSource>()->isPlaying());

    for (int i = 0; i < 30; ++i)
        engine.step();
    // Thirty frames of 1/60 s.
    EXPECT_NEAR(bell->time(), 0.5, 1e-3);
    bell->gameObject().setActive(false);
    EXPECT_FALSE(bell->isPlaying());
    // Play on awake applies at each activation, and playback begins again from the start instead
    // of resuming.
    bell->gameObject().setActive(true);
    EXPECT_TRUE(bell->isPlaying());
    EXPECT_DOUBLE_EQ(bell->time(), 0.0);

    auto& registry = TypeRegistry::instance();
    // Calls the method by its registered name, with only the object given; the result tells
    // whether something there answered to it.
    EXPECT_TRUE(registry.invoke(bell->gameObject(), "Stop"));
    EXPECT_FALSE(bell->isPlaying());
    EXPECT_TRUE(registry.invoke(bell->gameObject(), "Play"));
    EXPECT_TRUE(bell->isPlaying());
}

TEST(AudioOutput, DummyDeviceStillPlaysOnTheGameClock) {
    LogCapture log;
    EngineConfig c;
    c.frameTime = 0.25f;
    Engine engine(c);
    // The dummy output opens without sound hardware, yet the mixer stays on the game clock.
    auto* audio = engine.addSubsystem(std::make_unique<AudioSystem>(AudioSystem::Output::Dummy));
    engine.scenes().createScene("Test");
    auto* s = GameObject::create("S")->addComponent<AudioSource>();
    s->setClip(tone(0.6));
    s->play();
    // Two steps give 0.5 s of the 0.6 s clip and the third gives 0.75. No real time is waited for,
    // so a device moving the voice would not have finished it.
    engine.step();
    engine.step();
    EXPECT_TRUE(s->isPlaying());
    engine.step();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(audio->mixer().clock(), AudioMixer::Clock::Game);
}

} // namespace
