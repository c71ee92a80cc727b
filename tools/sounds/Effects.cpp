/*
 * Renders the short sounds sample by sample from oscillators, filtered noise and struck tones, and
 * returns each as one finished buffer. The sounds are layered: small generators make single notes
 * or bursts, addInto places them at sample offsets in a common buffer, and a last stage adds the
 * echo, sets the peak and fades the ends. That last stage has to keep its order, because the echo
 * changes the peak. Noise comes from generators seeded with fixed names and is drawn in sequence,
 * so adding or moving a draw changes the noise that follows it in the same sound.
 */
#include "tools/sounds/Effects.h"

#include <array>
#include <cassert>
#include <cmath>
#include <tuple>

#include "content/art/dinos/Species.h"

namespace brimvale::sounds {
namespace {

// Drops any fraction of a sample. The time must not be negative, as the result is unsigned.
size_t samples(double seconds) {
    return static_cast<size_t>(seconds * SampleRate);
}

// Eases from 0 to 1 for u in that range, with a slope of zero at both ends (0.5 gives 0.5). Two
// such curves joined end to end therefore meet without a kink.
double smooth(double u) {
    return u * u * (3 - 2 * u);
}

// The table rows fill these fields by position, so a field added or moved here means changing
// every row. The duration must be above zero because callPulse divides by it, and breath belongs
// between 0 and 1 since the saw gets the remaining share.
struct CallVoice {
    double pitchStart, pitchPeak, pitchEnd; // Hz over one pulse: rise to the peak, then fall
    double duration;                        // of one pulse, seconds
    int pulses;
    double gap;                          // silence between pulses, seconds
    double breath;                       // share of noise in the source
    double formant1, formant2, formantQ; // mouth and throat resonances
    double growl;                        // depth of the rough, purring modulation
    double vibrato;                      // relative pitch wobble
    double cutoff;                       // low-pass that keeps roars soft
};

// Pitch and resonance follow the animal's size; noise and growl stay low and a low-pass keeps
// every call soft, so none is harsh for small ears.
const std::array<CallVoice, bv::art::SpeciesCount> Voices = {{
    {70, 95, 60, 2.0, 1, 0.0, 0.15, 250, 600, 3.0, 0.0, 0.020, 1800},         // Brachiosaurus
    {130, 160, 110, 0.55, 2, 0.12, 0.20, 400, 1100, 3.0, 0.15, 0.010, 2500},  // Stegosaurus
    {700, 1100, 800, 0.16, 3, 0.09, 0.05, 1200, 2500, 2.5, 0.0, 0.030, 5000}, // Gallimimus
    {90, 110, 80, 0.45, 2, 0.10, 0.30, 300, 700, 2.5, 0.40, 0.010, 1800},     // Ankylosaurus
    {160, 220, 150, 0.50, 2, 0.15, 0.12, 500, 1400, 4.0, 0.05, 0.010, 3000},  // Iguanodon
    {100, 130, 85, 1.30, 1, 0.0, 0.20, 350, 900, 3.0, 0.30, 0.010, 2200},     // Triceratops
    {110, 118, 105, 1.80, 1, 0.0, 0.10, 450, 1350, 7.0, 0.0, 0.015, 3000},    // Parasaurolophus
    {200, 260, 170, 0.35, 2, 0.10, 0.12, 600, 1600, 3.5, 0.10, 0.020, 3200},  // Pachycephalosaurus
    {60, 80, 55, 2.2, 1, 0.0, 0.18, 220, 550, 3.0, 0.05, 0.015, 1500},        // Apatosaurus
    {50, 65, 45, 2.5, 1, 0.0, 0.20, 200, 500, 3.0, 0.10, 0.012, 1300},        // Seismosaurus
    {120, 150, 90, 1.20, 1, 0.0, 0.40, 400, 1000, 2.5, 0.50, 0.010, 2400},    // Allosaurus
    {80, 100, 60, 1.80, 1, 0.0, 0.45, 300, 750, 2.0, 0.60, 0.008, 2000},      // Tyrannosaurus
    {900, 1000, 600, 0.45, 2, 0.15, 0.15, 1500, 3000, 3.0, 0.0, 0.010, 4500}, // Pteranodon
    {110, 140, 85, 1.30, 1, 0.0, 0.40, 380, 950, 2.5, 0.50, 0.010, 2300},     // Rajasaurus
    {500, 800, 450, 0.28, 3, 0.08, 0.35, 900, 2200, 2.5, 0.20, 0.020, 4500},  // Velociraptor
    {95, 120, 70, 1.50, 1, 0.0, 0.40, 320, 820, 2.5, 0.55, 0.010, 2100},      // Spinosaurus
    {400, 520, 380, 0.30, 3, 0.10, 0.05, 800, 1900, 3.0, 0.0, 0.030, 4000},   // Oviraptor
    {150, 190, 120, 0.80, 2, 0.12, 0.15, 450, 1200, 3.5, 0.10, 0.015, 2800},  // Therizinosaurus
    {75, 95, 58, 1.90, 1, 0.0, 0.45, 280, 720, 2.0, 0.60, 0.008, 1900},       // Giganotosaurus
    {1500, 2200, 1400, 0.11, 4, 0.07, 0.04, 2400, 4200, 2.5, 0.0, 0.030, 6500}, // Microraptor
}};

// Source and filter, as in a throat: a saw mixed with noise is roughened by the growl, then shaped
// by two resonances and softened by the low-pass. The noise generator belongs to the caller and
// moves on, so a second pulse gets different noise from the first.
Buffer callPulse(const CallVoice& v, double pitchScale, Noise& noise) {
    Buffer out(samples(v.duration));
    Saw saw;
    Biquad f1, f2, soft;
    f1.bandPass(v.formant1, v.formantQ);
    f2.bandPass(v.formant2, v.formantQ);
    soft.lowPass(v.cutoff, 0.7);
    double growlPhase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        const double u = t / v.duration;
        // Both branches give pitchPeak at u = 0.3, so the glide is unbroken. With 70, 95 and 60 Hz
        // over 2 seconds, the pitch climbs to 95 Hz at 0.6 s and sinks to 60 Hz at the end, before
        // scale and vibrato are applied.
        double pitch = u < 0.3 ? v.pitchStart + (v.pitchPeak - v.pitchStart) * smooth(u / 0.3)
                               : v.pitchPeak + (v.pitchEnd - v.pitchPeak) * smooth((u - 0.3) / 0.7);
        pitch *= pitchScale * (1.0 + v.vibrato * std::sin(2 * Pi * 5.5 * t));
        float source = saw.next(pitch) * static_cast<float>(1.0 - v.breath) +
                       noise.next() * static_cast<float>(v.breath);
        // a purr a little irregular in speed, so roars sound alive rather than buzzing
        growlPhase += (27.0 + 6.0 * noise.next()) / SampleRate;
        // The gain swings between 1 and 1 - growl: a growl of 0.6 moves it between 1.0 and 0.4,
        // and a growl of 0 leaves the source as it is.
        source *= static_cast<float>(1.0 - v.growl * 0.5 * (1.0 + std::sin(2 * Pi * growlPhase)));
        // The resonances work side by side on the same source, not one after the other, which
        // would leave little of either. A small share of the raw source keeps some sound between
        // them.
        const float shaped = f1.process(source) + 0.6f * f2.process(source) + 0.12f * source;
        // The envelope times are fractions of the pulse, so a chirp of 0.11 s and a roar of 2.5 s
        // get the same outline.
        out[i] =
            soft.process(shaped) * envelope(t, 0.12 * v.duration, v.duration, 0.45 * v.duration);
    }
    return out;
}

} // namespace

// The index picks the row of Voices directly and also goes into the seed, so a species gets the
// same call on each run. The pulses share one noise generator and are laid out one after another
// before the echo is added to the whole call.
Buffer dinoCall(int dinoIndex) {
    assert(dinoIndex >= 0 && dinoIndex < bv::art::SpeciesCount);
    const CallVoice& v = Voices[static_cast<size_t>(dinoIndex)];
    Noise noise(seedFromName("call" + std::to_string(dinoIndex)));
    Buffer call;
    double start = 0.0;
    for (int k = 0; k < v.pulses; ++k) {
        // Each pulse is 4% of the base pitch lower than the one before: four pulses use scales of
        // 1.0, 0.96, 0.92 and 0.88.
        addInto(call, callPulse(v, 1.0 - 0.04 * k, noise), samples(start), 1.0f);
        start += v.duration + v.gap;
    }
    // Silence added before the reverb runs gives the echo of the last pulse room to die away.
    call.resize(call.size() + samples(0.35), 0.0f);
    const Buffer wet = reverb(call, 0.3f, 0.4f);
    for (size_t i = 0; i < call.size(); ++i)
        call[i] += 0.15f * wet[i];
    // Levelling comes after the echo, which can raise the peak, and the fades come last so the
    // buffer ends in silence.
    normalizePeak(call, 0.7f);
    fadeEdges(call, 0.005, 0.05);
    return call;
}

// The two upper partials are not whole multiples of the pitch, which gives the metallic ring, and
// they decay faster than the body, so the note mellows. After 0.5 s the body is at about 0.14 and
// the partials' decay factor at 0.01. Brightness scales the partials only.
Buffer bellNote(double freq, double length, float brightness) {
    Buffer out(samples(length));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // A ramp of 3 ms avoids a click at the start, which is why the fade below needs no
        // fade-in.
        const double strike = t < 0.003 ? t / 0.003 : 1.0;
        const double body = std::exp(-t * 4.0) * sine(freq * t);
        const double partial = brightness * std::exp(-t * 9.0) *
                               (0.5 * sine(2.76 * freq * t) + 0.25 * sine(5.40 * freq * t));
        out[i] = static_cast<float>(strike * (body + partial));
    }
    // The note stops exactly at its length, even if it is still ringing, so its end has to be
    // faded.
    fadeEdges(out, 0.0, 0.02);
    return out;
}

namespace {

// A short tone whose pitch moves exponentially from one frequency to another.
Buffer blip(double fromHz, double toHz, double length, double decay) {
    Buffer out(samples(length));
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // Equal times give equal pitch ratios: from 1200 to 1700 Hz, the halfway pitch is about
        // 1428 Hz, not 1450. Both frequencies must be above zero.
        const double freq = fromHz * std::pow(toHz / fromHz, t / length);
        // With a moving pitch the phase has to be summed step by step; freq * t would bend the
        // pitch wrongly.
        phase += freq / SampleRate;
        const double attack = t < 0.002 ? t / 0.002 : 1.0;
        out[i] = static_cast<float>(attack * std::exp(-t * decay) *
                                    (sine(phase) + 0.2 * sine(2 * phase)));
    }
    return out;
}

// Band-passed noise with a 4 ms attack and an exponential decay. The caller's generator is
// advanced, so repeated bursts in one sound differ from each other.
Buffer noiseBurst(Noise& noise, double length, double centre, double q, double decay) {
    Buffer out(samples(length));
    Biquad band;
    band.bandPass(centre, q);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        const double attack = t < 0.004 ? t / 0.004 : 1.0;
        out[i] = band.process(noise.next()) * static_cast<float>(attack * std::exp(-t * decay));
    }
    return out;
}

// Last step of the effects below. A reverbMix of 0 skips the echo and keeps the length, so a click
// of 0.06 s stays that short; otherwise 0.4 s is added for the tail. The peak sets how loud an
// effect is, so the gains used while layering only matter relative to each other.
Buffer finish(Buffer sound, float peak, float reverbMix) {
    if (reverbMix > 0.0f) {
        sound.resize(sound.size() + samples(0.4), 0.0f);
        const Buffer wet = reverb(sound, 0.5f, 0.3f);
        for (size_t i = 0; i < sound.size(); ++i)
            sound[i] += reverbMix * wet[i];
    }
    normalizePeak(sound, peak);
    fadeEdges(sound, 0.0, 0.01);
    return sound;
}

} // namespace

// A rising blip, with a decay fast enough to bring it down to about 4% by its end.
Buffer buttonClick() {
    return finish(blip(1200, 1700, 0.06, 55), 0.6f, 0.0f);
}

// The counterpart of buttonClick: the pitch falls instead of rising, and it lasts a little longer.
Buffer buttonBack() {
    return finish(blip(900, 600, 0.09, 35), 0.6f, 0.0f);
}

Buffer chestOpen() {
    Noise noise(seedFromName("chestOpen"));
    Buffer out;
    // the lid creaks, then the treasure sparkles
    Buffer creak(samples(0.35));
    Saw saw;
    Biquad wood;
    wood.bandPass(900, 4.0);
    for (size_t i = 0; i < creak.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // Swings the loudness between 0.2 and 1.0 about 23 times a second, with noise in the rate,
        // so the wood seems to stick and slip.
        const double rub = 0.6 + 0.4 * std::sin(2 * Pi * (23 + 5 * noise.next()) * t);
        creak[i] = wood.process(saw.next(180 - 60 * t)) * static_cast<float>(rub) *
                   envelope(t, 0.03, 0.35, 0.12);
    }
    addInto(out, creak, 0, 0.8f);
    // The notes of a C major chord. They start at 0.30, 0.38, 0.46 and 0.54 s, the first while the
    // creak of 0.35 s is still fading.
    const std::array<int, 4> sparkle = {84, 88, 91, 96};
    for (size_t k = 0; k < sparkle.size(); ++k)
        addInto(out, bellNote(midiToHz(sparkle[k]), 0.9, 0.6f), samples(0.30 + 0.08 * k), 0.5f);
    return finish(out, 0.7f, 0.2f);
}

// A low thump with 30 ms of noise on top as the contact of the hand.
Buffer chestTouch() {
    Noise noise(seedFromName("chestTouch"));
    Buffer out = blip(240, 200, 0.18, 22);
    addInto(out, noiseBurst(noise, 0.03, 1500, 1.0, 120), 0, 0.3f);
    return finish(out, 0.55f, 0.1f);
}

Buffer coin() {
    Buffer out;
    // Two notes, the second a fourth higher. It enters at 0.07 s, just as the 10 ms fade of the
    // first one begins, so they join without a gap. The fade matters: the first tone is still at
    // over half its level when it is cut.
    for (auto [midi, at, length] : {std::tuple{83, 0.0, 0.08}, std::tuple{88, 0.07, 0.40}}) {
        Buffer tone(samples(length));
        const double freq = midiToHz(midi);
        for (size_t i = 0; i < tone.size(); ++i) {
            const double t = static_cast<double>(i) / SampleRate;
            tone[i] = static_cast<float>((sine(freq * t) + 0.3 * sine(3 * freq * t)) *
                                         std::exp(-t * 7.0));
        }
        fadeEdges(tone, 0.002, 0.01);
        addInto(out, tone, samples(at), 1.0f);
    }
    return finish(out, 0.6f, 0.1f);
}

Buffer trap() {
    Buffer out(samples(0.65));
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // a spring: falling pitch with a fast wobble that dies away
        const double freq =
            (320 - 200 * t / 0.65) * (1.0 + 0.25 * std::sin(2 * Pi * 14 * t) * std::exp(-4 * t));
        phase += freq / SampleRate;
        out[i] = triangle(phase) * envelope(t, 0.005, 0.65, 0.3);
    }
    return finish(out, 0.6f, 0.1f);
}

// Noise is narrowed to a band around 3000 Hz, then a high-pass at 700 Hz takes out the rumble. The
// flutter runs at about 7 Hz, with its phase summed because its speed varies, and moves the level
// between 0.6 and 1.0. No reverb is added, so the length stays at 3.3 s.
Buffer gasLeak() {
    Noise noise(seedFromName("gasLeak"));
    const double length = 3.3;
    Buffer out(samples(length));
    Biquad hiss, low;
    hiss.bandPass(3000, 0.8);
    low.highPass(700, 0.7);
    double flutter = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        flutter += (7.0 + 2.0 * noise.next()) / SampleRate;
        const double puff = 0.8 + 0.2 * std::sin(2 * Pi * flutter);
        out[i] = low.process(hiss.process(noise.next())) * static_cast<float>(puff) *
                 envelope(t, 0.25, length, 0.4);
    }
    return finish(out, 0.45f, 0.0f);
}

Buffer stageClear() {
    Buffer out;
    const std::array<int, 4> rise = {67, 72, 76, 79};
    for (size_t k = 0; k < rise.size(); ++k)
        addInto(out, bellNote(midiToHz(rise[k]), 0.5, 0.5f), samples(0.13 * k), 0.6f);
    // the final chord, held on a soft pad under bells
    const double chordAt = 0.55, chordLength = 1.9;
    Buffer pad(samples(chordLength));
    for (int midi : {60, 64, 67, 72}) {
        // Oscillators and filter keep state between samples, so each chord note needs its own. The
        // two saws are 0.3% above and below the pitch and beat slowly against each other, about
        // 1.6 times a second at middle C.
        Saw a, b;
        Biquad warm;
        warm.lowPass(1400, 0.7);
        const double freq = midiToHz(midi);
        for (size_t i = 0; i < pad.size(); ++i) {
            const double t = static_cast<double>(i) / SampleRate;
            const float voice = 0.5f * (a.next(freq * 1.003) + b.next(freq * 0.997));
            // The quarter gain makes room for four voices summed in one pad.
            pad[i] += warm.process(voice) * envelope(t, 0.05, chordLength, 1.0) * 0.25f;
        }
    }
    addInto(out, pad, samples(chordAt), 1.0f);
    for (int midi : {72, 76, 79, 84})
        addInto(out, bellNote(midiToHz(midi), 1.6, 0.6f), samples(chordAt), 0.35f);
    addInto(out, bellNote(midiToHz(91), 1.0, 0.8f), samples(chordAt + 0.35), 0.25f);
    return finish(out, 0.75f, 0.25f);
}

// The index must not be negative. It steps the root by five semitones within one octave and picks
// one of four tunes: stage 3 gives root 63 and the fourth tune, stage 5 gives root 61 and the
// second.
Buffer stageCheer(int stageIndex) {
    static const std::array<std::array<int, 5>, 4> tunes = {
        {{0, 4, 7, 12, 7}, {0, 7, 4, 12, 16}, {7, 4, 0, 7, 12}, {0, 2, 4, 7, 12}}};
    const int root = 60 + (stageIndex * 5) % 12;
    const auto& tune = tunes[static_cast<size_t>(stageIndex) % tunes.size()];
    Buffer out;
    for (size_t k = 0; k < tune.size(); ++k)
        addInto(out, bellNote(midiToHz(root + tune[k]), 0.45, 0.55f), samples(0.14 * k), 0.55f);
    // One step after the last tune note, at 0.7 s for five notes, so the major chord falls on the
    // beat.
    const double chordAt = 0.14 * tune.size();
    for (int step : {0, 4, 7, 12})
        addInto(out, bellNote(midiToHz(root + step), 1.4, 0.5f), samples(chordAt), 0.3f);
    return finish(out, 0.75f, 0.2f);
}

// Three rustles, each 500 Hz brighter than the last. They last 0.16 s but start 0.11 s apart, so
// they overlap into one munching sound.
Buffer foodGrass() {
    Noise noise(seedFromName("foodGrass"));
    Buffer out;
    for (int k = 0; k < 3; ++k)
        addInto(out, noiseBurst(noise, 0.16, 2400 + 500 * k, 1.2, 22), samples(0.11 * k), 1.0f);
    return finish(out, 0.5f, 0.05f);
}

// Two bites. Each joins dull noise to a low falling blip; they last 0.14 s and start 0.22 s apart,
// which leaves a short pause between them.
Buffer foodMeat() {
    Noise noise(seedFromName("foodMeat"));
    Buffer out;
    for (int k = 0; k < 2; ++k) {
        Buffer chomp = noiseBurst(noise, 0.14, 500, 0.9, 30);
        addInto(chomp, blip(130, 90, 0.12, 30), 0, 0.6f);
        addInto(out, chomp, samples(0.22 * k), 1.0f);
    }
    return finish(out, 0.6f, 0.05f);
}

// A falling blip for the body of the tap and 40 ms of noise for its surface.
Buffer groundTap() {
    Noise noise(seedFromName("groundTap"));
    Buffer out = blip(520, 300, 0.12, 40);
    addInto(out, noiseBurst(noise, 0.04, 1800, 1.0, 90), 0, 0.4f);
    return finish(out, 0.5f, 0.05f);
}

Buffer arrival() {
    Buffer out;
    // A five-note scale on C without semitones, so the notes blend although the first is still
    // ringing when the last enters at 0.35 s.
    const std::array<int, 6> shimmer = {84, 86, 88, 91, 93, 96};
    for (size_t k = 0; k < shimmer.size(); ++k)
        addInto(out, bellNote(midiToHz(shimmer[k]), 0.9, 0.7f), samples(0.07 * k), 0.45f);
    return finish(out, 0.65f, 0.3f);
}

} // namespace brimvale::sounds
