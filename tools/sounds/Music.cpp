/*
 * Composes two loops of 16 bars by rendering each note into its own buffer and adding it to one
 * long mix. For each bar the loops lay down a pad chord, bass, percussion and then the melody,
 * whose instruments change after bar 8. Song turns bars and beats into sample offsets, and its
 * finish must come last, as it closes the mix and gives it away. Percussion and flute share one
 * seeded noise generator in a piece, so the order of the calls is part of the result.
 */
#include "tools/sounds/Music.h"

#include "tools/sounds/Effects.h"

#include <cmath>
#include <vector>

namespace brimvale::sounds {
namespace {

// Beats count from 0, so a beat of 2.5 is halfway through the third beat of a bar.
struct Note {
    double beat;  // within its bar
    double beats; // length
    int midi;
};

struct Chord {
    int root; // midi note
    bool minor;
};

size_t at(double seconds) {
    return static_cast<size_t>(seconds * SampleRate);
}

// A sine with an overtone two octaves up that dies within a fraction of a second and is heard as
// the knock of the mallet. The note rings 0.6 s past its written length, but for 1.6 s at most: a
// note of 1.2 s is cut at 1.6 s, not 1.8 s.
Buffer marimba(double freq, double length, float velocity) {
    Buffer out(at(std::min(length + 0.6, 1.6)));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        const double attack = t < 0.0015 ? t / 0.0015 : 1.0;
        out[i] = static_cast<float>(velocity * attack *
                                    (std::exp(-t * 5.0) * sine(freq * t) +
                                     0.35 * std::exp(-t * 22.0) * sine(4.0 * freq * t)));
    }
    fadeEdges(out, 0.0, 0.03);
    return out;
}

// The extra 0.08 s is for the release, so the written length is played before the note dies away.
// The low-pass rounds off the edges of the triangle.
Buffer bass(double freq, double length, float velocity) {
    Buffer out(at(length + 0.08));
    Biquad warm;
    warm.lowPass(700, 0.7);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        const float tone = 0.7f * triangle(freq * t) + 0.3f * sine(freq * t);
        out[i] = warm.process(tone) * velocity * static_cast<float>(std::exp(-t * 2.5)) *
                 envelope(t, 0.005, length + 0.08, 0.08);
    }
    return out;
}

// A sine with a weak octave, and noise around that octave as the breath. The caller's noise
// generator moves on with each sample, so repeated notes do not sound copied.
Buffer flute(double freq, double length, float velocity, Noise& noise) {
    Buffer out(at(length + 0.12));
    Biquad breath;
    breath.bandPass(freq * 2, 2.0);
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // Vibrato waits 0.15 s, so short notes stay straight. Because the phase is summed, the
        // wave has no jump when it sets in.
        const double vibrato = t > 0.15 ? 0.005 * std::sin(2 * Pi * 5.0 * t) : 0.0;
        phase += freq * (1.0 + vibrato) / SampleRate;
        const float tone =
            sine(phase) + 0.15f * sine(2 * phase) + 0.4f * breath.process(noise.next());
        out[i] = tone * velocity * envelope(t, 0.06, length + 0.12, 0.14);
    }
    return out;
}

// Root, third, fifth and octave, each from two slightly detuned saws: a minor chord on 57 gives
// 57, 60, 64 and 69. The voices are summed without scaling, so callers pass a small velocity. The
// extra 0.6 s lets one chord fade while the next swells in.
Buffer padChord(const Chord& chord, double length, float velocity) {
    Buffer out(at(length + 0.6));
    const int third = chord.minor ? 3 : 4;
    for (int offset : {0, third, 7, 12}) {
        Saw a, b;
        Biquad warm;
        warm.lowPass(900, 0.7);
        const double freq = midiToHz(chord.root + offset);
        for (size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(i) / SampleRate;
            const float voice = 0.5f * (a.next(freq * 1.004) + b.next(freq * 0.996));
            out[i] += warm.process(voice) * velocity * envelope(t, 0.4, length + 0.6, 0.8);
        }
    }
    return out;
}

Buffer kick(float velocity) {
    Buffer out(at(0.25));
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // The pitch drops from 110 Hz towards 45 Hz and is near 48 Hz after 0.1 s; this quick fall
        // gives the thump.
        phase += (45.0 + 65.0 * std::exp(-t * 30.0)) / SampleRate;
        out[i] = static_cast<float>(velocity * std::exp(-t * 16.0) * sine(phase));
    }
    fadeEdges(out, 0.001, 0.02);
    return out;
}

// Serves for all the noise percussion: a high centre with a fast decay sounds like a shaker, a
// lower centre with a slower decay like a snare.
Buffer hiss(Noise& noise, double centre, double decay, double length, float velocity) {
    Buffer out(at(length));
    Biquad band;
    band.bandPass(centre, 1.0);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        const double attack = t < 0.002 ? t / 0.002 : 1.0;
        out[i] = band.process(noise.next()) * velocity *
                 static_cast<float>(attack * std::exp(-t * decay));
    }
    return out;
}

// Places a rendered note on the song's time line.
class Song {
public:
    // The mix is 3 s longer than the loop, so notes and reverb from the last bar can ring past its
    // end. loopLength needs the beat and bar count, which are set before this body runs.
    Song(double bpm, int bars) : beat_(60.0 / bpm), bars_(bars) {
        mix_.assign(loopLength() + at(3.0), 0.0f);
    }
    double beatSeconds() const { return beat_; }
    // Four beats to the bar: 16 bars at 100 beats a minute make 64 beats of 0.6 s, or 38.4 s.
    size_t loopLength() const { return at(bars_ * 4 * beat_); }
    // Bars and beats count from 0. At 0.6 s a beat, bar 2 and beat 1.5 is beat 9.5 of the song, so
    // the sound starts at 5.7 s.
    void place(int bar, double beat, const Buffer& sound, float gain = 1.0f) {
        addInto(mix_, sound, at((bar * 4 + beat) * beat_), gain);
    }
    // Call it once, after the last place, because the mix is moved out of the song. Reverb comes
    // before wrapTail so that its tail is part of what is wrapped, and the peak is set after both,
    // since they change the levels.
    Buffer finish(float reverbMix) {
        const Buffer wet = reverb(mix_, 0.6f, 0.35f);
        for (size_t i = 0; i < mix_.size(); ++i)
            mix_[i] += reverbMix * wet[i];
        wrapTail(mix_, loopLength());
        normalizePeak(mix_, 0.8f);
        return std::move(mix_);
    }

private:
    double beat_;
    int bars_;
    Buffer mix_;
};

// The instrument is any callable taking a frequency and a length in seconds. Transpose is in
// semitones, so 12 and -12 double a line an octave up or down.
void addMelody(Song& song, int bar, const std::vector<Note>& notes, int transpose,
               const auto& instrument, float gain = 1.0f) {
    for (const Note& n : notes)
        song.place(bar, n.beat,
                   instrument(midiToHz(n.midi + transpose), n.beats * song.beatSeconds()), gain);
}

} // namespace

Buffer generalMusic() {
    Song song(100, 16);
    Noise noise(seedFromName("Music/General"));
    const Chord C{60, false}, G{55, false}, Am{57, true}, F{53, false};
    // The second eight bars repeat the first except for the last chord, which is G instead of C
    // and pulls back to the opening C. Eight bars of tune therefore fit both halves.
    const std::vector<Chord> chords = {C, G, Am, F, C, G, F, C, C, G, Am, F, C, G, F, G};
    const std::vector<std::vector<Note>> tune = {
        {{0, 1, 76}, {1, 1, 79}, {2, .5, 76}, {2.5, .5, 74}, {3, 1, 72}},
        {{0, 1, 74}, {1, 1, 71}, {2, 1, 67}, {3, .5, 71}, {3.5, .5, 74}},
        {{0, 1, 72}, {1, 1, 76}, {2, 1.5, 81}, {3.5, .5, 79}},
        {{0, 1, 77}, {1, .5, 76}, {1.5, .5, 74}, {2, 2, 72}},
        {{0, .5, 76}, {.5, .5, 76}, {1, 1, 79}, {2, 1, 84}, {3, 1, 79}},
        {{0, 1, 74}, {1, 1, 79}, {2, .5, 77}, {2.5, .5, 76}, {3, 1, 74}},
        {{0, 1, 72}, {1, 1, 69}, {2, 1, 72}, {3, 1, 77}},
        {{0, 1, 76}, {1, 1, 74}, {2, 2, 72}},
    };
    // the last bar leads back to the first one
    const std::vector<Note> turnaround = {{0, 1, 74}, {1, 1, 71}, {2, 2, 67}};

    for (int bar = 0; bar < 16; ++bar) {
        const Chord& chord = chords[bar];
        const int third = chord.minor ? 3 : 4;
        song.place(bar, 0, padChord(chord, 4 * song.beatSeconds(), 0.035f));
        // Semitones above the chord root, one for each half beat, up and down again. On Am, an
        // octave below its root, this gives 45, 52, 57, 60, 57, 52, 48, 52.
        const int arpeggio[8] = {0, 7, 12, third + 12, 12, 7, third, 7};
        for (int step = 0; step < 8; ++step)
            song.place(bar, step * 0.5,
                       marimba(midiToHz(chord.root - 12 + arpeggio[step]), 0.4, 0.12f));
        // Root on the first beat and a softer fifth on the third, each 1.5 beats long, so there is
        // a breath before the next.
        song.place(bar, 0, bass(midiToHz(chord.root - 24), 1.5 * song.beatSeconds(), 0.45f));
        song.place(bar, 2, bass(midiToHz(chord.root - 24 + 7), 1.5 * song.beatSeconds(), 0.35f));
        for (int step = 0; step < 4; ++step)
            song.place(bar, step + 0.5, hiss(noise, 7000, 70, 0.07, 0.05f));
        // The kick stays out for four bars, so the piece opens gently and does so again at each
        // repeat.
        if (bar >= 4) {
            song.place(bar, 0, kick(0.3f));
            song.place(bar, 2, kick(0.22f));
        }

        // Bar 15 stands on G, where the tune's own ending on C would clash and sound finished.
        const std::vector<Note>& line = bar == 15 ? turnaround : tune[bar % 8];
        if (bar < 8) {
            addMelody(song, bar, line, 0,
                      [](double f, double len) { return marimba(f, len, 0.42f); });
        } else {
            // The flute takes the noise by reference, so each note goes on in the sequence where
            // the last one stopped.
            addMelody(song, bar, line, 0,
                      [&noise](double f, double len) { return flute(f, len, 0.26f, noise); });
            addMelody(song, bar, line, -12,
                      [](double f, double len) { return marimba(f, len, 0.16f); });
        }
    }
    return song.finish(0.22f);
}

Buffer stageMusic() {
    // 64 beats at 128 a minute last exactly 30 s.
    Song song(128, 16);
    Noise noise(seedFromName("Music/Stage"));
    const Chord G{55, false}, Em{52, true}, C{60, false}, D{50, false};
    // One group of four chords played four times. It ends on D, which leads back to G at the start
    // of the loop.
    const std::vector<Chord> chords = {G, Em, C, D, G, Em, C, D, G, Em, C, D, G, Em, C, D};
    const std::vector<std::vector<Note>> tune = {
        {{0, .5, 79}, {.5, .5, 74}, {1, .5, 71}, {1.5, .5, 74}, {2, 1, 79}, {3, 1, 81}},
        {{0, 1.5, 83}, {1.5, .5, 81}, {2, 1, 79}, {3, 1, 76}},
        {{0, .5, 76}, {.5, .5, 79}, {1, 1, 84}, {2, .5, 83}, {2.5, .5, 81}, {3, 1, 79}},
        {{0, 1, 78}, {1, 1, 74}, {2, 2, 81}},
        {{0, .5, 79}, {.5, .5, 79}, {1, .5, 83}, {1.5, .5, 81}, {2, 1, 79}, {3, 1, 74}},
        {{0, 1, 76}, {1, 1, 79}, {2, 1, 83}, {3, 1, 79}},
        {{0, 1, 76}, {1, .5, 74}, {1.5, .5, 72}, {2, 1, 74}, {3, 1, 76}},
        {{0, 1, 78}, {1, 1, 81}, {2, 2, 79}},
    };
    // Notes of the D chord only, moving on every beat, so the loop does not come to rest where the
    // tune would settle on G.
    const std::vector<Note> turnaround = {{0, 1, 78}, {1, 1, 81}, {2, 1, 74}, {3, 1, 78}};

    for (int bar = 0; bar < 16; ++bar) {
        const Chord& chord = chords[bar];
        song.place(bar, 0, padChord(chord, 4 * song.beatSeconds(), 0.03f));
        for (int step = 0; step < 8; ++step) {
            // The bass jumps an octave every half beat: on G it alternates between 31 and 43. The
            // noise below is louder on the offbeats, which drives the rhythm forward.
            const int note = chord.root - 24 + (step % 2 ? 12 : 0);
            song.place(bar, step * 0.5, bass(midiToHz(note), 0.4 * song.beatSeconds(), 0.4f));
            song.place(bar, step * 0.5, hiss(noise, 7500, 80, 0.06, step % 2 ? 0.05f : 0.03f));
        }
        for (int beat = 0; beat < 4; ++beat)
            song.place(bar, beat, kick(0.32f));
        // With beats counted from 0, these are the second and fourth beats, where a snare usually
        // falls.
        song.place(bar, 1, hiss(noise, 1500, 25, 0.15, 0.22f));
        song.place(bar, 3, hiss(noise, 1500, 25, 0.15, 0.22f));

        const std::vector<Note>& line = bar == 15 ? turnaround : tune[bar % 8];
        if (bar < 8) {
            // bellNote ends exactly at the length it is given, so short notes are stretched to
            // half a second to ring: half a beat is only 0.23 s here. The longer notes overlap the
            // next ones.
            addMelody(
                song, bar, line, 0,
                [](double f, double len) { return bellNote(f, std::max(len, 0.5), 0.5f); }, 0.4f);
        } else {
            // The second half hands the tune to the marimba, with quiet bells an octave higher to
            // add sparkle.
            addMelody(song, bar, line, 0,
                      [](double f, double len) { return marimba(f, len, 0.40f); });
            addMelody(
                song, bar, line, 12,
                [](double f, double len) { return bellNote(f, std::max(len, 0.4), 0.3f); }, 0.14f);
        }
    }
    return song.finish(0.18f);
}

} // namespace brimvale::sounds
