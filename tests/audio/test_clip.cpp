/*
 * Encodes generated tones with libsndfile, loads them back through AudioClip and compares rate,
 * channels, length and samples. The tone helper makes the samples, writeSound puts them into the
 * fixture's folder, and the loader under test reads them from a path or from memory. Input that
 * holds no usable sound must give a null clip and exactly one log line.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

using namespace bv;

namespace {

// Interleaved sine, a different pitch on each channel so swapped channels show.
std::vector<float> tone(int rate, int channels, double seconds) {
    // The fraction is dropped: 0.75 s at 22050 gives 16537 frames, not 16537.5. Tests therefore
    // compare with the size of this vector, not with a computed length.
    auto frames = static_cast<size_t>(seconds * rate);
    std::vector<float> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * channels + c] =
                0.5f * static_cast<float>(std::sin(2 * M_PI * (220.0 * (c + 1)) * i / rate));
    return samples;
}

// Takes interleaved samples and returns false if the file cannot be opened or closed properly. An
// empty vector is allowed and gives a file with a header and no frames.
bool writeSound(const std::string& path, int format, int rate, int channels,
                const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    // This call counts frames, not single samples, hence the division by the channel count.
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    return sf_close(file) == 0;
}

class AudioClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(BRIMVALE_BINARY_DIR) / "test-audio-clips";
        // The folder name is fixed, so anything an interrupted run left behind is removed first.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

} // namespace

TEST_F(AudioClipTest, DecodesGeneratedFiles) {
    struct Case {
        const char* file;
        int format, rate, channels;
        double tolerance; // per sample: lossy formats only keep the shape
    };
    // A 16-bit step is about 0.00003, so 1e-4 leaves room for rounding, while float samples should
    // come back almost exactly.
    const Case cases[] = {
        {"5_En.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 1e-4},
        {"music.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, 1e-6},
        {"letter_a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16000, 1, 1e-4},
        {"narration.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 2, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<float> samples = tone(c.rate, c.channels, 0.75);
        ASSERT_TRUE(writeSound(path(c.file), c.format, c.rate, c.channels, samples));
        auto clip = AudioClip::loadFile(path(c.file));
        ASSERT_TRUE(clip);
        // A clip loaded from a file is named after it without folder or extension, so "5_En.wav"
        // becomes "5_En".
        EXPECT_EQ(clip->name(), std::filesystem::path(c.file).stem().string());
        EXPECT_EQ(clip->sampleRate(), c.rate);
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_NEAR(clip->length(), 0.75, 0.01);
        // Sizes must match exactly, for Vorbis too, so padding added by the codec may not reach
        // the clip. It also makes the indexing below valid.
        ASSERT_EQ(clip->samples().size(), samples.size());
        double worst = 0;
        // Only the middle half is compared, so the abrupt start and end of the tone do not count
        // against the lossy format.
        for (size_t i = samples.size() / 4; i < samples.size() * 3 / 4; ++i)
            worst = std::max(worst, std::abs(double(clip->samples()[i]) - samples[i]));
        EXPECT_LT(worst, c.tolerance);
    }
}

TEST_F(AudioClipTest, LoadsFromMemoryLikeFromFile) {
    ASSERT_TRUE(writeSound(path("click.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1,
                           tone(8000, 1, 0.1)));
    // Binary mode and the stream buffer iterator pass every byte through unchanged; formatted
    // reading would skip bytes that look like white space.
    std::ifstream in(path("click.wav"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto fromFile = AudioClip::loadFile(path("click.wav"));
    auto fromMemory = AudioClip::loadMemory(bytes.data(), bytes.size(), "Sounds/click");
    ASSERT_TRUE(fromFile && fromMemory);
    // A name passed in is kept whole, folder part included, unlike one taken from a file path.
    EXPECT_EQ(fromMemory->name(), "Sounds/click");
    EXPECT_EQ(fromMemory->samples(), fromFile->samples());
}

TEST_F(AudioClipTest, BadFilesGiveNullAndOneLine) {
    ASSERT_TRUE(writeSound(path("good.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1,
                           tone(8000, 1, 0.2)));
    std::ifstream in(path("good.wav"), std::ios::binary);
    std::string good((std::istreambuf_iterator<char>(in)), {});
    // Creating the stream is enough to leave a file of zero bytes.
    std::ofstream(path("empty.wav"));
    std::ofstream(path("text.ogg")) << "not a sound at all, just words";
    // Twenty bytes end inside the WAV header, before any samples.
    std::ofstream(path("header.wav"), std::ios::binary) << good.substr(0, 20);
    // Starts with the marker of an Ogg page, so it gets past a check of the first four bytes and
    // has to fail later.
    std::ofstream(path("garbage.ogg"), std::ios::binary) << "OggS" << std::string(500, '\x5a');
    std::filesystem::create_directory(path("folder.wav"));
    // A well-formed file without frames counts as a failure as well.
    ASSERT_TRUE(writeSound(path("silent.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, {}));

    for (const char* name : {"missing.wav", "empty.wav", "text.ogg", "header.wav", "garbage.ogg",
                             "folder.wav", "silent.wav"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        EXPECT_EQ(AudioClip::loadFile(path(name)), nullptr);
        ASSERT_EQ(log.lines().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // beginning of the line. The reason after the colon is left open.
        EXPECT_EQ(log.lines()[0].rfind("Cannot load audio clip " + path(name) + ": ", 0), 0u)
            << log.lines()[0];
    }

    LogCapture log;
    EXPECT_EQ(AudioClip::loadMemory(nullptr, 0, "none"), nullptr);
    EXPECT_EQ(AudioClip::loadMemory(reinterpret_cast<const uint8_t*>(good.data()), 20, "cut"),
              nullptr);
    // Three samples cannot fill whole frames of two channels.
    EXPECT_EQ(AudioClip::fromSamples("odd", 8000, 2, {0.1f, 0.2f, 0.3f}), nullptr);
    // The three calls above must log one line each.
    EXPECT_EQ(log.lines().size(), 3u);
}
