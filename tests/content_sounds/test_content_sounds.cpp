/*
 * Checks the sound assets against the code that names them and the texts they speak. Clip paths
 * come from the narration table, the sound catalog and the dino call function; loadClip decodes
 * them, and the tests measure length, loudness and samples. The text tests run on literal strings
 * and on the dino tables loaded from the source tree, so they need no sound files.
 */
#include "content/dinos/DinoContent.h"
#include "tools/sounds/NarrationText.h"
#include "tools/sounds/SoundCatalog.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <vector>

using namespace brimvale::sounds;

namespace {

struct Clip {
    std::vector<float> samples;
    int sampleRate = 0;
    // Needs a sampleRate other than 0, which loadClip takes from the file header. As clips are
    // mono, samples are frames: 176400 of them at 22050 per second give 8 seconds.
    double seconds() const { return static_cast<double>(samples.size()) / sampleRate; }
    // Root mean square, summed in double; an empty clip gives 0, which fails the loudness checks
    // instead of dividing by zero.
    double rms() const {
        double sum = 0;
        for (float s : samples)
            sum += static_cast<double>(s) * s;
        return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
    }
};

// Decodes Resources/<path>.ogg the way the app's audio does, through libsndfile.
std::optional<Clip> loadClip(const std::string& resourcePath) {
    const std::string file =
        std::string(BRIMVALE_ASSET_DIR) + "/Resources/" + resourcePath + ".ogg";
    // libsndfile wants the format field at zero when a file is opened for reading.
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (!sound)
        return std::nullopt;
    Clip clip;
    clip.sampleRate = info.samplerate;
    std::vector<float> frames(static_cast<size_t>(info.frames) * info.channels);
    const sf_count_t read = sf_readf_float(sound, frames.data(), info.frames);
    // Closed before the checks below, so both ways out have released the handle. More than one
    // channel, or fewer decoded frames than the header promises, counts as unreadable.
    sf_close(sound);
    if (info.channels != 1 || read != info.frames)
        return std::nullopt;
    clip.samples = std::move(frames);
    return clip;
}

brimvale::DinoTables shippedTexts() {
    brimvale::DinoTables tables;
    std::string error;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot stand
    // in a function that returns tables.
    EXPECT_TRUE(brimvale::loadDinoTables(
        std::string(BRIMVALE_SOURCE_DIR) + "/content/text/dinos.json", tables, error))
        << error;
    return tables;
}

} // namespace

// Language numbers and caption blocks are separate scales: numbers 1 to 6 go to blocks 0 to 5, but
// 7 to 10 go to the blocks of the same number, so no case uses block 6. Dino indexes start at 0
// and file names at 1: dino 19 in Arabic is 20_Ar.
TEST(NarrationLanguages, EachNumberSpeaksItsCaptionBlockIntoItsFolder) {
    struct Case {
        int number;
        int block;
        int dino;
        const char* clip;
    };
    const std::vector<Case> cases = {
        {1, 0, 0, "DetailSounds/1Kr/1_Kr"},  {2, 1, 4, "DetailSounds/2En/5_En"},
        {3, 2, 9, "DetailSounds/3Cn/10_Cn"}, {4, 3, 1, "DetailSounds/4Jp/2_Jp"},
        {5, 4, 2, "DetailSounds/5In/3_In"},  {6, 5, 3, "DetailSounds/6Ta/4_Ta"},
        {7, 7, 5, "DetailSounds/7De/6_De"},  {8, 8, 6, "DetailSounds/8Rs/7_Rs"},
        {9, 9, 7, "DetailSounds/9Sp/8_Sp"},  {10, 10, 19, "DetailSounds/10Ar/20_Ar"},
    };
    for (const Case& c : cases) {
        const NarrationLanguage* language = narrationLanguage(c.number);
        // Fatal, because the next two checks dereference the pointer.
        ASSERT_NE(language, nullptr) << c.number;
        EXPECT_EQ(language->captionBlock, c.block) << c.number;
        EXPECT_EQ(narrationClipPath(*language, c.dino), c.clip);
    }
    EXPECT_EQ(narrationLanguage(0), nullptr);
    EXPECT_EQ(narrationLanguage(11), nullptr);
}

TEST(NarrationLanguages, SpokenTextDropsCaptionControlsAndReordersThai) {
    const NarrationLanguage& arabic = *narrationLanguage(10);
    const NarrationLanguage& german = *narrationLanguage(7);
    const NarrationLanguage& thai = *narrationLanguage(6);
    EXPECT_EQ(spokenText("\rTyrannosaurus من أكبر\r", arabic), "Tyrannosaurus من أكبر");
    EXPECT_EQ(spokenText("Er war winzig.\r", german), "Er war winzig.");
    EXPECT_EQ(spokenText("Vivió en Mongolia. ", *narrationLanguage(9)), "Vivió en Mongolia.");
    // ไดโนเสาร์ (dinosaur): each of ไ โ เ goes behind the consonant it precedes
    EXPECT_EQ(spokenText("ไดโนเสาร์", thai), "ดไนโสเาร์");
    // a leading vowel with no consonant after it stays where it is; other scripts are untouched
    EXPECT_EQ(reorderThaiLeadingVowels("เ 25 เมตร"), "เ 25 มเตร");
    // Thai letters given to the German voice keep their order, so the reordering hangs on the
    // language passed to spokenText.
    EXPECT_EQ(spokenText("ไดโน", german), "ไดโน");
}

TEST(NarrationLanguages, ShippedTextsAreReadableByTheirVoices) {
    const brimvale::DinoTables tables = shippedTexts();
    ASSERT_EQ(tables.explanations.size(), 220u);
    // the Japanese voice spells out any kanji as "Chinese letter", so the texts are in kana
    const std::regex kanji("[\xE4-\xE9][\x80-\xBF][\x80-\xBF]");
    // the Korean, Chinese and Japanese voices drop a decimal point: 4.5 would be heard as 45
    const std::regex decimal("[0-9][.,][0-9]");
    for (int dino = 0; dino < 20; ++dino) {
        // UTF-8 gives the main kanji range the lead bytes E4 to E9 and kana E3, so the byte
        // pattern lets kana through. Japanese is block 3, whose texts start at 3 * 20 = 60.
        EXPECT_FALSE(std::regex_search(tables.explanations[60 + dino], kanji))
            << "Japanese " << dino;
        // Korean, simplified Chinese and Japanese. The pattern also trips on a comma between
        // digits, so 1,000 is refused just like 4.5.
        for (int block : {0, 2, 3})
            EXPECT_FALSE(std::regex_search(tables.explanations[block * 20 + dino], decimal))
                << "block " << block << " dino " << dino;
    }
}

TEST(GeneratedSounds, EveryNarrationClipIsThereAndSpeaks) {
    for (const NarrationLanguage& language : narrationLanguages())
        for (int dino = 0; dino < 20; ++dino) {
            const std::string path = narrationClipPath(language, dino);
            const auto clip = loadClip(path);
            ASSERT_TRUE(clip) << path << " missing or unreadable";
            EXPECT_EQ(clip->sampleRate, 22050) << path;
            EXPECT_GT(clip->seconds(), 8.0) << path;
            EXPECT_LT(clip->seconds(), 60.0) << path;
            EXPECT_GT(clip->rms(), 0.03) << path << " is silent";
        }
}

TEST(GeneratedSounds, LettersEffectsCallsAndMusicAreThere) {
    std::vector<std::string> paths;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        paths.push_back(std::string("Alphabet/") + letter);
    for (const SoundEntry& entry : soundCatalog())
        paths.push_back(entry.resourcePath);
    for (const std::string& path : paths) {
        const auto clip = loadClip(path);
        ASSERT_TRUE(clip) << path << " missing or unreadable";
        EXPECT_GT(clip->rms(), 0.02) << path << " is silent";
        EXPECT_LT(clip->seconds(), 45.0) << path;
    }
    for (const char* music : {"Music/General", "Music/Stage"}) {
        const auto clip = loadClip(music);
        ASSERT_TRUE(clip);
        EXPECT_GE(clip->seconds(), 20.0) << music;
        EXPECT_LE(clip->seconds(), 40.0) << music;
    }
    // a gas leak plays for three seconds before its sound is stopped
    EXPECT_GE(loadClip("Effects/GasLeak")->seconds(), 3.0);
}

TEST(GeneratedSounds, EverySpeciesHasACallOfItsOwn) {
    std::vector<std::vector<float>> calls;
    for (int dino = 0; dino < 20; ++dino) {
        const auto clip = loadClip(dinoCallPath(dino));
        ASSERT_TRUE(clip) << dinoCallPath(dino);
        // Compares with the calls of all earlier dinos, 190 pairs in all. Only an exact copy is
        // caught; calls that differ in one sample pass. The ASSERT above keeps the list without
        // gaps, so other is also a dino index.
        for (size_t other = 0; other < calls.size(); ++other)
            EXPECT_NE(calls[other], clip->samples) << "calls " << other << " and " << dino;
        calls.push_back(clip->samples);
    }
}
