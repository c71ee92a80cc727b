/*
 * Decodes sound files, from disk or from memory, into clips of interleaved float samples by way of
 * libsndfile. Both loaders open a handle and pass it to decode, which checks the format, reads
 * chunk by chunk and closes the handle. The samples then go through fromSamples, which checks them
 * again and constructs the clip. Failures are logged and give a null pointer.
 */
#include "engine/audio/AudioClip.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/core/Log.h"

namespace bv {
namespace {

constexpr int MaxSampleRate = 384000;

// A read position over bytes that belong to the caller. Nothing is copied, so the bytes and this
// struct must outlive the sound handle that uses them.
struct MemoryFile {
    const uint8_t* data;
    sf_count_t size;
    sf_count_t offset;
};

SF_VIRTUAL_IO memoryIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* user) { return static_cast<MemoryFile*>(user)->size; };
    io.seek = [](sf_count_t offset, int whence, void* user) {
        auto* f = static_cast<MemoryFile*>(user);
        sf_count_t base = whence == SEEK_CUR ? f->offset : whence == SEEK_END ? f->size : 0;
        // Clamping keeps the offset within 0 and size, so the count of bytes left in read is never
        // negative. With size 100 and offset 90, a move of 20 from the current place ends at 100.
        f->offset = std::clamp<sf_count_t>(base + offset, 0, f->size);
        return f->offset;
    };
    io.read = [](void* dst, sf_count_t count, void* user) {
        auto* f = static_cast<MemoryFile*>(user);
        // Near the end fewer bytes than asked are given, and 0 at the end itself.
        sf_count_t n = std::clamp<sf_count_t>(count, 0, f->size - f->offset);
        std::memcpy(dst, f->data + f->offset, static_cast<size_t>(n));
        f->offset += n;
        return n;
    };
    io.write = [](const void*, sf_count_t, void*) { return sf_count_t{0}; };
    io.tell = [](void* user) { return static_cast<MemoryFile*>(user)->offset; };
    return io;
}

// Decodes an opened file. The frame count in the header is not trusted for the allocation:
// a damaged OGG can claim any length, so the samples grow as they are actually decoded.
std::shared_ptr<AudioClip> decode(SNDFILE* file, const SF_INFO& info, const std::string& name,
                                  const std::string& what) {
    // decode owns the handle from here on: each failure closes it through this helper, and success
    // closes it at the end.
    auto fail = [&](const std::string& why) {
        sf_close(file);
        Log::info("Cannot load audio clip " + what + ": " + why);
        return std::shared_ptr<AudioClip>();
    };
    if (info.channels < 1 || info.channels > AudioClip::MaxChannels)
        return fail("unsupported channel count " + std::to_string(info.channels));
    if (info.samplerate < 1 || info.samplerate > MaxSampleRate)
        return fail("unsupported sample rate " + std::to_string(info.samplerate));

    const auto channels = static_cast<size_t>(info.channels);
    // Counted in frames, one sample for each channel, so the time limit is the same for mono and
    // stereo.
    const auto maxFrames = static_cast<size_t>(AudioClip::MaxSeconds * info.samplerate);
    std::vector<float> samples;
    if (info.frames > 0)
        samples.reserve(std::min(static_cast<size_t>(info.frames), maxFrames) * channels);
    constexpr sf_count_t Chunk = 8192;
    for (;;) {
        size_t have = samples.size();
        // Room for a full chunk is added, then cut back to what arrived. In stereo a chunk adds
        // 16384 floats; if 5000 frames come, 10000 of them stay.
        samples.resize(have + static_cast<size_t>(Chunk) * channels);
        sf_count_t got = sf_readf_float(file, samples.data() + have, Chunk);
        samples.resize(have + static_cast<size_t>(std::max<sf_count_t>(got, 0)) * channels);
        if (got <= 0)
            break;
        if (samples.size() / channels > maxFrames)
            return fail("longer than " + std::to_string(static_cast<int>(AudioClip::MaxSeconds)) +
                        " seconds");
    }
    // The loop ends both at the end of the file and on a decoding error, and only sf_error tells
    // them apart. A clip that broke off on an error is refused, not returned short.
    if (int err = sf_error(file); err != SF_ERR_NO_ERROR)
        return fail(sf_error_number(err));
    if (samples.empty())
        return fail("holds no samples");
    sf_close(file);
    return AudioClip::fromSamples(name, info.samplerate, info.channels, std::move(samples));
}

} // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels),
      samples_(std::move(samples)) {}

// Accepts whole frames only: 5 samples do not fit 2 channels. The channel count is tested before
// the remainder is taken, which would otherwise divide by zero.
std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<float> samples) {
    if (sampleRate < 1 || sampleRate > MaxSampleRate || channels < 1 || channels > MaxChannels ||
        samples.size() % static_cast<size_t>(channels) != 0) {
        Log::info("Cannot make audio clip " + name + ": " + std::to_string(samples.size()) +
                  " samples do not fit " + std::to_string(channels) + " channels at " +
                  std::to_string(sampleRate) + " Hz");
        return nullptr;
    }
    return std::shared_ptr<AudioClip>(
        new AudioClip(std::move(name), sampleRate, channels, std::move(samples)));
}

std::shared_ptr<AudioClip> AudioClip::loadFile(const std::string& path) {
    std::error_code ec;
    // With `ec` this does not throw. A path that does not exist counts as no folder and goes on to
    // sf_open, which supplies the reason.
    if (std::filesystem::is_directory(path, ec)) {
        Log::info("Cannot load audio clip " + path + ": is a folder");
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        Log::info("Cannot load audio clip " + path + ": " + sf_strerror(nullptr));
        return nullptr;
    }
    // The clip is named after the file without folder or extension, "sounds/jump.ogg" giving
    // "jump", while log lines keep the full path.
    return decode(file, info, std::filesystem::path(path).stem().string(), path);
}

std::shared_ptr<AudioClip> AudioClip::loadMemory(const uint8_t* data, size_t size,
                                                 const std::string& name) {
    if (!data || size == 0) {
        Log::info("Cannot load audio clip " + name + ": no data");
        return nullptr;
    }
    // `memory` lives on this stack frame, which is enough because decode closes the handle before
    // it returns.
    MemoryFile memory{data, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io = memoryIo();
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (!file) {
        Log::info("Cannot load audio clip " + name + ": " + sf_strerror(nullptr));
        return nullptr;
    }
    return decode(file, info, name, name);
}

} // namespace bv
