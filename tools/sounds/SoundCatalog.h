#pragma once
// Every generated (non-spoken) sound, by the resource path it is installed under
// (Resources/<path>.ogg), with the function that makes it.

#include "tools/sounds/Synth.h"

#include <functional>
#include <string>
#include <vector>

namespace brimvale::sounds {

struct SoundEntry {
    std::string resourcePath; // e.g. "Effects/Coin", "DinoCalls/Call_11", "Music/General"
    std::function<Buffer()> make;
};

const std::vector<SoundEntry>& soundCatalog();

// Null when no sound has that path.
const SoundEntry* findSound(const std::string& resourcePath);

// Resource path of the call of a species: "DinoCalls/Call_" + dino index.
std::string dinoCallPath(int dinoIndex);

} // namespace brimvale::sounds
