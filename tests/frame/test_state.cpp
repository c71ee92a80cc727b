/*
 * Checks the app state that is kept in preferences: the text form of the integer lists, the
 * language numbers, the date text and the restore. No engine is needed, since these functions work
 * on static state and the store that the fixture opens. Setters change the state in memory and
 * write the store, so most tests call a setter and read the raw preference, or plant a raw
 * preference and read it through the app.
 */
#include <gtest/gtest.h>

#include "app/frame/DinoStates.h"
#include "app/frame/IntListText.h"
#include "app/frame/PublicDataLoad.h"
#include "app/frame/PublicValue.h"
#include "engine/core/Log.h"
#include "tests/frame/FrameFixture.h"

using namespace brimvale;

using StateTest = bvtest::FrameFixture;

TEST_F(StateTest, CaptureOfDinoSevenStoresFullListTexts) {
    PublicValue::SetOnDinos(7, 1);
    DinoStates::SetDinoHunger(7, 100);
    // Dino numbers count from 0, so dino 7 is the eighth entry. The whole list of twenty is
    // written even when one entry changes.
    EXPECT_EQ(bv::Prefs::getString("OnDinos"), "0|0|0|0|0|0|0|1|0|0|0|0|0|0|0|0|0|0|0|0");
    EXPECT_EQ(bv::Prefs::getString("DinoHunger"), "0|0|0|0|0|0|0|100|0|0|0|0|0|0|0|0|0|0|0|0");
    // Twenty digits and nineteen bars make 39 characters.
    EXPECT_EQ(formatIntList(std::vector<int32_t>(20, 0)).size(), 39u);
    // An empty list is refused, and its key is not created.
    EXPECT_FALSE(writeIntList("Empty", {}));
    EXPECT_FALSE(bv::Prefs::hasKey("Empty"));
}

TEST_F(StateTest, SceneNumberKeepsThePreviousOne) {
    PublicValue::SetSceneNumber(1);
    PublicValue::SetSceneNumber(2);
    EXPECT_EQ(PublicValue::GetSceneNumber(), 2);
    // Each call moves the current number into the previous one before storing the new one.
    EXPECT_EQ(PublicValue::GetPreSceneNumber(), 1);
}

TEST_F(StateTest, StoredListsTheAppNeverWritesStillGiveTwentyEntries) {
    struct Case {
        const char* stored;
        std::vector<int32_t> expected; // first entries; the rest 0
        bool logged;
    };
    // A piece that can't be read becomes 0 in its own place and later pieces keep their index:
    // 1|x|3 gives 1, 0, 3. Only plain decimal digits with an optional minus count, so a leading
    // space, a plus sign, hexadecimal and a number too big for 32 bits all become 0. Pieces after
    // the twentieth are dropped.
    const Case cases[] = {
        {"0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0", {0, 1}, false},
        {"1|1|1", {1, 1, 1}, true}, // too short
        {"1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|22",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
         true},                                                       // extra pieces
        {"1|x|3|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0", {1, 0, 3}, true}, // bad piece
        {"", {}, true},
        {"1| 2|+3|0x4|99999999999|-5", {1, 0, 0, 0, 0, -5}, true},
    };
    for (const Case& c : cases) {
        bv::Prefs::setString("OnDinos", c.stored);
        // A new capture for each case, so a message from an earlier list can't satisfy this check.
        bv::LogCapture log;
        auto list = readIntList("OnDinos", 0, 20);
        ASSERT_EQ(list.size(), 20u) << c.stored;
        for (size_t i = 0; i < 20; ++i)
            EXPECT_EQ(list[i], i < c.expected.size() ? c.expected[i] : 0) << c.stored << " @" << i;
        EXPECT_EQ(log.containsSubstring("Stored list OnDinos"), c.logged) << c.stored;
    }
    // A key that doesn't exist also gives the full twenty zeros.
    bv::Prefs::deleteKey("OnDinos");
    EXPECT_EQ(readIntList("OnDinos", 0, 20), std::vector<int32_t>(20, 0));
}

TEST_F(StateTest, CaptionNumbersSelectBlocksAndNamesAreAsStored) {
    // 11 caption languages times 20 dinos. An index is the block base plus the dino number.
    ASSERT_EQ(PublicValue::DinoNames.size(), 220u);
    ASSERT_EQ(PublicValue::DinoExp.size(), 220u);
    // The order of the blocks is not that of the caption numbers: caption 4 starts at 6 x 20 =
    // 120, while caption 5 starts at 3 x 20 = 60.
    EXPECT_EQ(captionBlockBase(4), 120) << "traditional Chinese is block 6";
    EXPECT_EQ(captionBlockBase(5), 60) << "Japanese is block 3";
    EXPECT_EQ(PublicValue::GetDinoNames(captionBlockBase(4) + 0), "腕 龍");
    EXPECT_EQ(PublicValue::GetDinoNames(captionBlockBase(5) + 0), "ブラキオサウルス");
    EXPECT_EQ(PublicValue::GetDinoNames(captionBlockBase(8) + 4), "Iguarodon");
    EXPECT_EQ(PublicValue::GetDinoExplain(captionBlockBase(11) + 3).substr(0, 1), "\r");
    // Captions run from 1 to 11. Callers have to test for -1 before adding a dino number, since -1
    // + 1 is 0, a valid index.
    for (int bad : {0, 12, -1, 99})
        EXPECT_EQ(captionBlockBase(bad), -1);
    bv::LogCapture log;
    // 219 is the last index; outside the table the getter returns empty text instead of reading
    // past the end.
    EXPECT_EQ(PublicValue::GetDinoNames(220), "");
    EXPECT_EQ(PublicValue::GetDinoNames(-1), "");
    EXPECT_EQ(narrationSuffix(4), "_Jp");
    EXPECT_EQ(narrationSuffix(0), "");
    EXPECT_EQ(narrationSuffix(11), "");
}

TEST_F(StateTest, DeviceLanguageDetection) {
    struct Case {
        const char* device;
        int caption, narration;
    };
    // Caption and narration numbers are separate scales: Japanese is 5 and 4, Arabic 11 and 10.
    // Names must match exactly, case included, so english gives 0 like a language that isn't
    // listed.
    const Case cases[] = {{"Japanese", 5, 4},
                          {"Korean", 1, 1},
                          {"Arabic", 11, 10},
                          {"Chinese", 3, 3},
                          {"ChineseSimplified", 0, 0},
                          {"ChineseTraditional", 0, 0},
                          {"French", 0, 0},
                          {"english", 0, 0}};
    for (const Case& c : cases) {
        bv::Platform::setDeviceLanguage(c.device);
        auto n = PublicDataLoad::AnalyzeSystemLanguage();
        EXPECT_EQ(n.caption, c.caption) << c.device;
        EXPECT_EQ(n.narration, c.narration) << c.device;
    }
    // The encoding after the dot plays no part, but the region decides between the two Chinese
    // names.
    EXPECT_EQ(bv::Platform::languageFromLocale("zh_CN.UTF-8"), "ChineseSimplified");
    EXPECT_EQ(bv::Platform::languageFromLocale("zh_HK"), "ChineseTraditional");
    EXPECT_EQ(bv::Platform::languageFromLocale("fr_FR.UTF-8"), "French");
    EXPECT_EQ(bv::Platform::languageFromLocale("ko_KR.UTF-8"), "Korean");
}

TEST_F(StateTest, DateTimeTextRoundTrips) {
    std::time_t t = 1798000000;
    std::string text = formatDateTime(t);
    // Ten characters of date, the T at index 10 and eight of time make 19. Whole seconds are kept,
    // so the round trip is exact.
    EXPECT_EQ(text.size(), 19u);
    EXPECT_EQ(text[10], 'T');
    ASSERT_TRUE(parseDateTime(text).has_value());
    EXPECT_EQ(*parseDateTime(text), t);
    EXPECT_FALSE(parseDateTime("yesterday").has_value());
    // The shape is right but month 13 is not, so ranges are checked as well.
    EXPECT_FALSE(parseDateTime("2026-13-01T00:00:00").has_value());
}

// A process that never ran the start-up restore (the capture command, --scene 02_AR) writes
// the lists over what the store holds unless it reads them first.
TEST_F(StateTest, FirstWriteOfAListKeepsWhatTheStoreOwns) {
    bv::Prefs::setString("OnDinos", "1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
    bv::Prefs::setString("DinoHunger", "100|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
    PublicValue::SetOnDinos(1, 1);
    DinoStates::SetDinoHunger(1, 100);
    // Entry 0 comes from the store and entry 1 from the setter; without the read first, entry 0
    // would be lost.
    EXPECT_EQ(bv::Prefs::getString("OnDinos"), "1|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
    EXPECT_EQ(bv::Prefs::getString("DinoHunger"), "100|100|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");

    // a store opened afterwards (another data folder) is read again before its first write
    bv::Prefs::open((dir / "other.sqlite").string());
    bv::Prefs::setString("OnDinos", "0|0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
    PublicValue::SetOnDinos(3, 1);
    // Entries 0 and 1 set in the first store must not carry over, and entry 2 of the new store
    // must stay.
    EXPECT_EQ(bv::Prefs::getString("OnDinos"), "0|0|1|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
}

TEST_F(StateTest, RestoringForAnotherFirstSceneReadsWithoutWriting) {
    bv::Prefs::setString("OnDinos", "0|0|0|0|0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
    bv::Prefs::setInt("TextNum", 7);
    bv::Prefs::setInt("BGM", 2);
    // A copy of the whole store, so that any key added or changed by the restore shows up in the
    // comparison.
    auto before = bv::Prefs::all();
    restoreStoredState();
    EXPECT_EQ(PublicValue::GetOnDinos(5), 1);
    EXPECT_EQ(PublicValue::MultiText, 7);
    EXPECT_FALSE(PublicValue::soundCheck);
    EXPECT_EQ(bv::Prefs::all(), before);
}
