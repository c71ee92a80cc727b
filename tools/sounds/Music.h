#pragma once
// The two background music loops: the general music heard from start-up on, and the livelier
// stage music. Each is a seamless loop of about half a minute (its reverb tail wraps to the start).

#include "tools/sounds/Synth.h"

namespace brimvale::sounds {

Buffer generalMusic();
Buffer stageMusic();

} // namespace brimvale::sounds
