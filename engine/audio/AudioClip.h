#pragma once
// A decoded sound: interleaved float samples in [-1, 1] at the file's own rate and channel count.
// Clips are immutable once made and shared (resources, sources and the mixer's voices hold them).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bv {

class AudioClip {
public:
    // Longer sounds are refused rather than decoded into gigabytes.
    static constexpr double MaxSeconds = 30.0 * 60.0;
    static constexpr int MaxChannels = 8;

    // WAV, OGG (Vorbis, Opus), FLAC and the rest libsndfile reads. The clip is named after the
    // file without folder and extension. Null and one log line when the file is missing, is not
    // audio, is damaged, holds no samples or is too long.
    static std::shared_ptr<AudioClip> loadFile(const std::string& path);
    // The same from bytes already in memory (asset bundles); `name` appears in the log line.
    static std::shared_ptr<AudioClip> loadMemory(const uint8_t* data, size_t size,
                                                 const std::string& name);
    // Wraps samples made in code. Null and one log line when the fields do not fit together.
    static std::shared_ptr<AudioClip> fromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<float> samples);

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    size_t frames() const { return samples_.size() / static_cast<size_t>(channels_); }
    double length() const { return static_cast<double>(frames()) / sampleRate_; } // seconds
    const std::vector<float>& samples() const { return samples_; }
    float sample(size_t frame, int channel) const {
        return samples_[frame * static_cast<size_t>(channels_) + static_cast<size_t>(channel)];
    }

private:
    AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

    std::string name_;
    int sampleRate_;
    int channels_;
    std::vector<float> samples_;
};

} // namespace bv
