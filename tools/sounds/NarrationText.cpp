/*
 * Holds the table of narration languages and turns a caption into the text a speech synthesiser
 * reads. A caller looks up a language by number, then passes that row to the path and text
 * functions, which keep no state of their own. Thai text takes one more step: it is decoded to
 * code points, leading vowels are swapped with their consonants, and the result is encoded as
 * UTF-8 again.
 */
#include "tools/sounds/NarrationText.h"

#include <cassert>
#include <vector>

#include "content/art/dinos/Species.h"

namespace brimvale::sounds {

// The number and the caption block are separate numberings: rows 1 to 6 use blocks 0 to 5, but
// rows 7 to 10 use blocks 7 to 10, so neither can be computed from the other.
const std::array<NarrationLanguage, 10>& narrationLanguages() {
    // The plain Mandarin voice of espeak-ng 1.51 speaks many tone numbers as English digits;
    // the pinyin voice reads the same characters correctly.
    static const std::array<NarrationLanguage, 10> languages = {{
        {1, "DetailSounds/1Kr", "_Kr", 0, "ko"},
        {2, "DetailSounds/2En", "_En", 1, "en-us"},
        {3, "DetailSounds/3Cn", "_Cn", 2, "cmn-latn-pinyin"},
        {4, "DetailSounds/4Jp", "_Jp", 3, "ja"},
        {5, "DetailSounds/5In", "_In", 4, "id"},
        {6, "DetailSounds/6Ta", "_Ta", 5, "th"},
        {7, "DetailSounds/7De", "_De", 7, "de"},
        {8, "DetailSounds/8Rs", "_Rs", 8, "ru"},
        {9, "DetailSounds/9Sp", "_Sp", 9, "es"},
        {10, "DetailSounds/10Ar", "_Ar", 10, "ar"},
    }};
    return languages;
}

const NarrationLanguage* narrationLanguage(int number) {
    if (number < 1 || number > 10)
        return nullptr;
    // Row i must hold number i + 1, since the lookup goes by position: number 3 reads index 2. A
    // reordered table would return the wrong language.
    return &narrationLanguages()[static_cast<size_t>(number - 1)];
}

std::string narrationClipPath(const NarrationLanguage& language, int dinoIndex) {
    assert(dinoIndex >= 0 && dinoIndex < bv::art::SpeciesCount);
    return std::string(language.folder) + "/" + std::to_string(dinoIndex + 1) + language.suffix;
}

namespace {

std::vector<char32_t> decode(const std::string& utf8) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the count of following bytes, and the mask keeps its payload bits.
        // E0 B9 80 has two followers, so the lead gives 0, then 0x39, and the result is 0xE40. The
        // input is expected to be well-formed UTF-8.
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        // The size check stops a sequence cut off at the end of the string from being read past
        // it.
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isThaiLeadingVowel(char32_t cp) {
    return cp >= 0x0E40 && cp <= 0x0E44;
}
bool isThaiConsonant(char32_t cp) {
    return cp >= 0x0E01 && cp <= 0x0E2E;
}

} // namespace

std::string reorderThaiLeadingVowels(const std::string& utf8) {
    const std::vector<char32_t> text = decode(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (isThaiLeadingVowel(text[i]) && i + 1 < text.size() && isThaiConsonant(text[i + 1])) {
            encode(text[i + 1], out);
            encode(text[i], out);
            // Skips the consonant just written, which would otherwise appear twice. A vowel at the
            // very end, or before anything but a consonant, stays where it is.
            ++i;
        } else {
            encode(text[i], out);
        }
    }
    return out;
}

std::string spokenText(const std::string& explanation, const NarrationLanguage& language) {
    std::string text;
    text.reserve(explanation.size());
    // Each line break becomes one space, so words on either side stay apart; "\r\n" inside the
    // text leaves two spaces, and only the ends are trimmed.
    for (char c : explanation)
        text += (c == '\r' || c == '\n') ? ' ' : c;
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    // Block 5 is the Thai row of the table, whose narration number is 6.
    if (language.captionBlock == 5)
        text = reorderThaiLeadingVowels(text);
    return text;
}

} // namespace brimvale::sounds
