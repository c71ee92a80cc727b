#pragma once
// The audio subsystem: owns the mixer and moves playback on by each frame's unscaled time at
// the start of the frame, so a clip started at game time t is at position (now - t), whether
// or not the game is paused. With a real device open the device's own clock drives playback
// instead and the game clock is not used.
//
//   Output::Device  the default sound device (windowed runs); falls back to the game clock
//                   with one log line when there is none
//   Output::Dummy   SDL's dummy driver, played on the game clock (headless runs)
//   Output::None    no device at all, game clock (tests)

#include "engine/audio/AudioMixer.h"
#include "engine/core/Subsystem.h"

namespace bv {

class AudioSystem : public Subsystem {
public:
    enum class Output { None, Dummy, Device };
    static constexpr int Order = 100;

    explicit AudioSystem(Output output = Output::None);

    int order() const override { return Order; }
    void beginFrame() override;

    AudioMixer& mixer() { return mixer_; }

    // The running engine's mixer; without an AudioSystem, a silent stand-in whose playback never
    // moves, so sources still remember what they were told to play.
    static AudioMixer& currentMixer();

private:
    AudioMixer mixer_;
};

} // namespace bv
