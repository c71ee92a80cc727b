#pragma once
// The generated calls of the species and the game's effect sounds.

#include "tools/sounds/Synth.h"

namespace brimvale::sounds {

// The call of one species (dino index 0 to 19): low hoots and bellows for the big plant-eaters,
// soft roars for the big meat-eaters, chirps for the small ones. Each species sounds different.
Buffer dinoCall(int dinoIndex);

Buffer buttonClick();
Buffer buttonBack();
Buffer chestOpen();
Buffer chestTouch();
Buffer coin();
Buffer trap();
Buffer gasLeak(); // a little over 3 seconds: the leak stops its sound after 3 s
Buffer stageClear();
// The cheer of one stage (0 to 25, "A" to "Z") once it is cleared: a short fanfare, each stage
// in its own key and tune.
Buffer stageCheer(int stageIndex);
Buffer foodGrass();
Buffer foodMeat();
Buffer groundTap();
Buffer arrival();

// A struck bell or mallet note, shared with the music.
Buffer bellNote(double freq, double length, float brightness);

} // namespace brimvale::sounds
