#pragma once
// Small, deterministic sound-building blocks for the generated effects, calls and music: mono
// float buffers, oscillators, filters, envelopes, a seeded noise source and a room reverb.
// Nothing here reads the clock or a global random source, so a build makes the same bytes each run.

#include <cstdint>
#include <string>
#include <vector>

namespace brimvale::sounds {

inline constexpr int SampleRate = 22050;
inline constexpr double Pi = 3.14159265358979323846;

using Buffer = std::vector<float>;

// xorshift32: the same seed gives the same noise on every machine.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    float next(); // uniform in [-1, 1]
private:
    uint32_t state_;
};

// Seed from a text, so each sound gets its own but fixed noise.
uint32_t seedFromName(const std::string& name);

// RBJ biquad; coefficients are set once per sound or updated per block by the caller.
class Biquad {
public:
    void lowPass(double freq, double q);
    void highPass(double freq, double q);
    void bandPass(double freq, double q); // unity gain at the centre
    float process(float x);

private:
    void set(double b0, double b1, double b2, double a0, double a1, double a2);
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double z1_ = 0, z2_ = 0;
};

// Band-limited sawtooth (polyBLEP) with a running phase, for voiced calls and pads.
class Saw {
public:
    float next(double freq);

private:
    double phase_ = 0;
};

double midiToHz(double midi);
float sine(double phase); // phase in cycles
float triangle(double phase);
// Smooth 0..1..0 envelope: raised-cosine attack, hold, exponential-looking release to silence.
float envelope(double t, double attack, double length, double release);

void addInto(Buffer& target, const Buffer& source, size_t offset, float gain);
void normalizePeak(Buffer& buffer, float peak);
void fadeEdges(Buffer& buffer, double fadeIn, double fadeOut);

// Schroeder room: four damped combs and two all-passes; returns the wet signal only.
Buffer reverb(const Buffer& dry, float roomSize, float damping);

// Moves everything past loopLength onto the start, so the loop's reverb tail is heard at the seam.
void wrapTail(Buffer& buffer, size_t loopLength);

// 16-bit mono PCM WAV; returns false (and the caller reports) when the file cannot be written.
bool writeWav(const std::string& path, const Buffer& buffer, int sampleRate = SampleRate);

} // namespace brimvale::sounds
