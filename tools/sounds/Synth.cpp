/*
 * Generates, filters and mixes mono samples and writes them out as WAV. Noise, filters and the
 * sawtooth produce one sample per call and carry state between calls, so each voice needs its own
 * object and its samples must be made in order. The buffer functions then work on whole sounds:
 * mixing, levelling, fading, adding a room and closing a loop.
 */
#include "tools/sounds/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brimvale::sounds {

// The state must not be zero, as xorshift would then return zero for ever; the constructor
// replaces a zero seed.
float Noise::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Maps the 32-bit range onto -1 to 1: the largest state, 4294967295, divided by 2147483647.5
    // is 2, which gives 1.
    return static_cast<float>(state_ / 2147483647.5 - 1.0);
}

uint32_t seedFromName(const std::string& name) {
    uint32_t hash = 2166136261u; // FNV-1a
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return hash ? hash : 1u;
}

// Dividing by a0 here saves process() from doing it for each sample. The delay values z1_ and z2_
// are left alone, so a filter can be retuned in the middle of a sound without a restart.
void Biquad::set(double b0, double b1, double b2, double a0, double a1, double a2) {
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = a1 / a0;
    a2_ = a2 / a0;
}

void Biquad::lowPass(double freq, double q) {
    // The frequency is held to 0.45 of the sample rate, 9922.5 Hz, because at half the rate sin(w)
    // reaches zero and beyond it turns negative, which makes the filter unstable.
    const double w = 2 * Pi * std::min(freq, SampleRate * 0.45) / SampleRate;
    const double alpha = std::sin(w) / (2 * q), c = std::cos(w);
    set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::highPass(double freq, double q) {
    const double w = 2 * Pi * std::min(freq, SampleRate * 0.45) / SampleRate;
    const double alpha = std::sin(w) / (2 * q), c = std::cos(w);
    set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::bandPass(double freq, double q) {
    const double w = 2 * Pi * std::min(freq, SampleRate * 0.45) / SampleRate;
    const double alpha = std::sin(w) / (2 * q), c = std::cos(w);
    set(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

float Biquad::process(float x) {
    // transposed direct form II
    const double y = b0_ * x + z1_;
    // z1_ needs the previous z2_, so it must be updated first.
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return static_cast<float>(y);
}

float Saw::next(double freq) {
    const double dt = freq / SampleRate;
    phase_ += dt;
    // One subtraction is enough as long as freq stays below the sample rate.
    if (phase_ >= 1.0)
        phase_ -= 1.0;
    double value = 2.0 * phase_ - 1.0;
    // polyBLEP removes the aliasing of the jump
    if (phase_ < dt) {
        // Just after the jump t runs from 0 to 1. At t = 0 the raw value -1 is corrected to 0, and
        // the branch before the jump also ends at 0, so the two sides meet.
        const double t = phase_ / dt;
        value -= t + t - t * t - 1.0;
    } else if (phase_ > 1.0 - dt) {
        const double t = (phase_ - 1.0) / dt;
        value -= t * t + t + t + 1.0;
    }
    return static_cast<float>(value);
}

double midiToHz(double midi) {
    // Note 69 is 440 Hz and 12 notes more double it, so 81 is 880 Hz; fractions give detuned
    // notes.
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

float sine(double phase) {
    return static_cast<float>(std::sin(2 * Pi * phase));
}

float triangle(double phase) {
    // Taking off the floor also brings negative phases into 0 to 1. The wave starts at -1, passes
    // 0 at a quarter cycle and peaks at the half.
    const double p = phase - std::floor(phase);
    return static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
}

float envelope(double t, double attack, double length, double release) {
    if (t < 0 || t >= length)
        return 0.0f;
    double gain = 1.0;
    if (attack > 0 && t < attack)
        gain = 0.5 - 0.5 * std::cos(Pi * t / attack);
    const double releaseStart = length - release;
    if (release > 0 && t > releaseStart) {
        // The release multiplies the attack gain, so the two may overlap. With length 1 and
        // release 0.4, t = 0.8 gives r = 0.5 and a gain of 0.25.
        const double r = (t - releaseStart) / release; // 0..1
        gain *= (1.0 - r) * (1.0 - r);
    }
    return static_cast<float>(gain);
}

// The target grows with silence when needed, so no part of the source is cut off.
void addInto(Buffer& target, const Buffer& source, size_t offset, float gain) {
    if (target.size() < offset + source.size())
        target.resize(offset + source.size(), 0.0f);
    for (size_t i = 0; i < source.size(); ++i)
        target[offset + i] += source[i] * gain;
}

void normalizePeak(Buffer& buffer, float peak) {
    float highest = 0.0f;
    for (float s : buffer)
        highest = std::max(highest, std::fabs(s));
    // A silent or empty buffer is left as it is, which avoids dividing by zero.
    if (highest <= 0.0f)
        return;
    const float gain = peak / highest;
    for (float& s : buffer)
        s *= gain;
}

void fadeEdges(Buffer& buffer, double fadeIn, double fadeOut) {
    // Fades longer than the buffer are cut to its size. A zero-length fade skips its loop and so
    // its division; otherwise the outermost sample becomes exactly 0.
    const size_t in = std::min(buffer.size(), static_cast<size_t>(fadeIn * SampleRate));
    const size_t out = std::min(buffer.size(), static_cast<size_t>(fadeOut * SampleRate));
    for (size_t i = 0; i < in; ++i)
        buffer[i] *= static_cast<float>(i) / in;
    for (size_t i = 0; i < out; ++i)
        buffer[buffer.size() - 1 - i] *= static_cast<float>(i) / out;
}

namespace {

class Comb {
public:
    Comb(size_t length, float feedback, float damping)
        : line_(length, 0.0f), feedback_(feedback), damping_(damping) {}
    float process(float x) {
        // The old sample is read before its slot is overwritten, so the delay is the full line
        // length. The length must not be zero because of the modulo below.
        const float y = line_[pos_];
        // A one-pole low-pass inside the feedback loop: higher damping makes each repeat duller
        // than the last.
        store_ = y * (1 - damping_) + store_ * damping_;
        line_[pos_] = x + store_ * feedback_;
        pos_ = (pos_ + 1) % line_.size();
        return y;
    }

private:
    std::vector<float> line_;
    size_t pos_ = 0;
    float feedback_, damping_, store_ = 0.0f;
};

class AllPass {
public:
    explicit AllPass(size_t length) : line_(length, 0.0f) {}
    float process(float x) {
        const float delayed = line_[pos_];
        const float y = -x + delayed;
        line_[pos_] = x + delayed * 0.5f;
        pos_ = (pos_ + 1) % line_.size();
        return y;
    }

private:
    std::vector<float> line_;
    size_t pos_ = 0;
};

} // namespace

// The result is as long as the input, so the tail is heard only if the caller has padded the dry
// sound with silence.
Buffer reverb(const Buffer& dry, float roomSize, float damping) {
    // delays (in samples at 22050 Hz) chosen mutually prime so the echoes do not line up
    std::vector<Comb> combs;
    // A roomSize of 0 to 1 gives a feedback of 0.70 to 0.98. At 1 or more the echoes would not die
    // away.
    for (size_t d : {557u, 593u, 641u, 677u})
        combs.emplace_back(d, 0.70f + 0.28f * roomSize, damping);
    AllPass a1(277), a2(221);
    Buffer wet(dry.size());
    for (size_t i = 0; i < dry.size(); ++i) {
        float sum = 0.0f;
        for (Comb& c : combs)
            sum += c.process(dry[i] * 0.25f);
        wet[i] = a2.process(a1.process(sum));
    }
    return wet;
}

// loopLength must be above zero. The modulo lets a tail longer than the loop wrap more than once:
// with a loop of 100, sample 250 is added to sample 50. A shorter buffer is padded with silence.
void wrapTail(Buffer& buffer, size_t loopLength) {
    for (size_t i = loopLength; i < buffer.size(); ++i)
        buffer[(i - loopLength) % loopLength] += buffer[i];
    buffer.resize(loopLength);
}

bool writeWav(const std::string& path, const Buffer& buffer, int sampleRate) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // Bytes are split off by shifting, so the file is little-endian on any machine.
    auto put32 = [&](uint32_t v) {
        const unsigned char b[4] = {
            static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, file);
    };
    auto put16 = [&](uint16_t v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v),
                                    static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, file);
    };
    const uint32_t dataBytes = static_cast<uint32_t>(buffer.size() * 2);
    std::fwrite("RIFF", 1, 4, file);
    // The RIFF size leaves out the first 8 bytes of the 44-byte header, hence 36.
    put32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(static_cast<uint32_t>(sampleRate));
    put32(static_cast<uint32_t>(sampleRate * 2));
    put16(2);
    put16(16);
    std::fwrite("data", 1, 4, file);
    put32(dataBytes);
    for (float s : buffer) {
        // Clamping comes first because a value beyond 16 bits would wrap round to the opposite
        // sign.
        const float clipped = std::clamp(s, -1.0f, 1.0f);
        put16(static_cast<uint16_t>(static_cast<int16_t>(std::lrint(clipped * 32767.0f))));
    }
    const bool ok = std::ferror(file) == 0;
    // The error flag is read before closing, as the stream is gone afterwards. Closing flushes the
    // last data and can fail too, so both results count.
    return std::fclose(file) == 0 && ok;
}

} // namespace brimvale::sounds
