#pragma once
// What the narration clips say and where they go: for each narration language, the caption block
// whose explanations it speaks, the clip folder and suffix the app loads, and the speech voice.

#include <array>
#include <string>

namespace brimvale::sounds {

struct NarrationLanguage {
    int number;         // narration language number, 1 to 10
    const char* folder; // resource folder, e.g. "DetailSounds/2En"
    const char* suffix; // clip suffix, e.g. "_En"
    int captionBlock;   // block of the text data whose explanations are spoken
    const char* voice;  // espeak-ng voice
};

const std::array<NarrationLanguage, 10>& narrationLanguages();

// Null for numbers outside 1 to 10.
const NarrationLanguage* narrationLanguage(int number);

// "DetailSounds/2En/5_En" for dino index 4: clip numbers run one above the dino index.
std::string narrationClipPath(const NarrationLanguage& language, int dinoIndex);

// The explanation as it is handed to the speech synthesiser: the carriage returns the captions
// keep are dropped, and Thai is put in the order the synthesiser reads.
std::string spokenText(const std::string& explanation, const NarrationLanguage& language);

// Thai writes the vowels เ แ โ ใ ไ before the consonant they follow in speech; the synthesiser
// reads letters in stored order, so each such vowel is moved behind its consonant.
std::string reorderThaiLeadingVowels(const std::string& utf8);

} // namespace brimvale::sounds
