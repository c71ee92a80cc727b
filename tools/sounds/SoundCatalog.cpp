/*
 * Pairs each resource path with the function that synthesises its sound, and finds a pair by path.
 * The list is built on the first request and shared afterwards. Building it makes no audio: that
 * happens when a caller invokes an entry's make function.
 */
#include "tools/sounds/SoundCatalog.h"

#include "content/art/dinos/Species.h"
#include "tools/sounds/Effects.h"
#include "tools/sounds/Music.h"

namespace brimvale::sounds {

// Uses the zero-based index as it is, while narration clip numbers start at one.
std::string dinoCallPath(int dinoIndex) {
    return "DinoCalls/Call_" + std::to_string(dinoIndex);
}

const std::vector<SoundEntry>& soundCatalog() {
    static const std::vector<SoundEntry> catalog = [] {
        std::vector<SoundEntry> entries = {
            {"Effects/ButtonClick", buttonClick},
            {"Effects/ButtonBack", buttonBack},
            {"Effects/ChestOpen", chestOpen},
            {"Effects/ChestTouch", chestTouch},
            {"Effects/Coin", coin},
            {"Effects/Trap", trap},
            {"Effects/GasLeak", gasLeak},
            {"Effects/StageClear", stageClear},
            {"Effects/FoodGrass", foodGrass},
            {"Effects/FoodMeat", foodMeat},
            {"Effects/GroundTap", groundTap},
            {"Effects/Arrival", arrival},
            {"Music/General", generalMusic},
            {"Music/Stage", stageMusic},
        };
        // The index is captured by value because the lambda runs long after the loop variable is
        // gone.
        for (int dino = 0; dino < bv::art::SpeciesCount; ++dino)
            entries.push_back({dinoCallPath(dino), [dino] { return dinoCall(dino); }});
        // The stage number becomes a letter, 0 to 25 giving A to Z, so stage 2 is "Stage/Cheer_C".
        for (int stage = 0; stage < 26; ++stage)
            entries.push_back({"Stage/Cheer_" + std::string(1, char('A' + stage)),
                               [stage] { return stageCheer(stage); }});
        return entries;
    }();
    return catalog;
}

const SoundEntry* findSound(const std::string& resourcePath) {
    // The match is exact, including case. The returned pointer stays valid because the static list
    // is not changed after it is built.
    for (const SoundEntry& entry : soundCatalog())
        if (entry.resourcePath == resourcePath)
            return &entry;
    return nullptr;
}

} // namespace brimvale::sounds
