/*
 * Checks the dino texts in two ways. The ShippedTexts tests load the JSON data file and compare
 * its names, text lengths and control characters with expectations written here. The
 * DinoTextsLoading tests give the loader a missing file and the parser hand-built JSON, and check
 * the order of the flattened tables, the exact error messages and that a failure leaves the
 * caller's tables as they were. A block is one language with 20 names and 20 explanations, so each
 * table has 11 * 20 = 220 entries.
 */
#include "content/dinos/DinoContent.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using brimvale::DinoTables;

namespace {

const std::string DataFile = std::string(BRIMVALE_SOURCE_DIR) + "/content/text/dinos.json";

// Counts the characters of UTF-8 text by skipping continuation bytes, those of the form 10xxxxxx.
// 龙 is the three bytes E9 BE 99 and counts as 1. The text must be valid UTF-8 for the count to
// mean anything.
size_t codePoints(const std::string& text) {
    size_t count = 0;
    for (unsigned char byte : text)
        if ((byte & 0xC0) != 0x80)
            ++count;
    return count;
}

// The file is read once for the whole suite, and SetUp checks the outcome before each test. A
// fatal failure there keeps the test body from running, so no test indexes tables that failed to
// load.
class ShippedTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        loaded_ = brimvale::loadDinoTables(DataFile, tables_, error);
        error_ = error;
    }
    void SetUp() override { ASSERT_TRUE(loaded_) << error_; }

    // Flat index: block 8, dino 4 is entry 164. Nothing checks the range, so block must be 0 to 10
    // and dino 0 to 19.
    const std::string& name(int block, int dino) const { return tables_.names[block * 20 + dino]; }
    const std::string& explanation(int block, int dino) const {
        return tables_.explanations[block * 20 + dino];
    }

    // Static, because gtest builds a new fixture object for each test, while SetUpTestSuite runs
    // once and has no object.
    static inline DinoTables tables_;
    static inline bool loaded_ = false;
    static inline std::string error_;
};

// In dino index order. Also the base for the German and Spanish names, and the word each Arabic
// explanation opens with.
const std::array<const char*, 20> English = {
    "Brachiosaurus", "Stegosaurus",     "Gallimimus",         "Ankylosaurus",   "Iguanodon",
    "Triceratops",   "Parasaurolophus", "Pachycephalosaurus", "Apatosaurus",    "Seismosaurus",
    "Allosaurus",    "Tyrannosaurus",   "Pteranodon",         "Rajasaurus",     "Velociraptor",
    "Spinosaurus",   "Oviraptor",       "Therizinosaurus",    "Giganotosaurus", "Microraptor"};

// Korean, Chinese (simplified), Japanese, Thai, Chinese (traditional), Russian, by dino index;
// the spaces inside the short Chinese names belong to the texts.
const std::array<std::array<const char*, 6>, 20> OwnScript = {{
    {"브라키오사우루스", "臂  龙", "ブラキオサウルス", "แบรคิโอซอรัส", "腕 龍", "Брахиозавр"},
    {"스테고사우루스", "剑  龙", "ステゴサウルス", "สเตโกซอรัส", "劍 龍", "Стегозавр"},
    {"갈리미무스", "似鸡龙", "ガリミムス", "แกลลิไมมัส", "似雞龍", "Галлимим"},
    {"안킬로사우루스", "甲  龙", "アンキロサウルス", "แองคิโลซอรัส", "甲 龍", "Анкилозавр"},
    {"이구아노돈", "禽  龙", "イグアノドン", "อิกัวโนดอน", "禽 龍", "Игуанодон"},
    {"트리케라톱스", "三角恐龙", "トリケラトプス", "ไทรเซราทอปส์", "三角龍", "Трицератопс"},
    {"파라사우롤로푸스", "副栉龙", "パラサウロロフス", "พาราซอโรโลฟัส", "副櫛龍", "Паразауролоф"},
    {"파키케팔로사우루스", "肿头龙", "パキケファロサウロス", "แพคิเซอฟาโลซอรัส", "厚頭龍",
     "Пахицефалозавр"},
    {"아파토사우루스", "雷  龙", "アパトサウルス", "อะแพโทซอรัส", "迷惑龍", "Апатозавр"},
    {"세이스모사우루스", "地震龙", "セイスモサウルス", "ไซส์โมซอรัส", "地震龍", "Сейсмозавр"},
    {"알로사우루스", "异  龙", "アロサウルス", "อัลโลซอรัส", "異特龍", "Аллозавр"},
    {"티라노사우루스", "暴  龙", "ティラノサウルス", "ไทแรนโนซอรัส", "暴 龍", "Тиранозавр"},
    {"프테라노돈", "无齿翼龙", "プテラノドン", "ทิแรโนดอน", "無齒翼龍", "Птеранодон"},
    {"라자사우루스", "胜王龙", "ラジャサウルス", "ราชาซอรัส", "勝王龍", "Раджазавр"},
    {"벨로키랍토르", "速  龙", "ヴェロキラプトル", "เวโลซีแรปเตอร์", "迅猛龍", "Велоцираптор"},
    {"스피노사우루스", "棘  龙", "スピノサウルス", "สไปโนซอรัส", "棘 龍", "Спинозавр"},
    {"오비랍토르", "窃蛋恐龙", "オビラプトル", "โอวิแรปเตอร์", "偷蛋龍", "Овираптор"},
    {"테리지노사우루스", "镰刀龙", "テリジノサウルス", "เทอริสิโนซอรัส", "鐮刀龍", "Теризинозавр"},
    {"기가노토사우루스", "南方巨兽龙", "ギガノトサウルス", "ไจกาโนโทซอรัส", "南方巨獸龍",
     "Гиганотозавр"},
    {"미크로랍토르", "小盗龙", "ミクロラプトル", "ไมโครแรปเตอร์", "小盜龍", "Микрораптор"},
}};

} // namespace

TEST_F(ShippedTexts, EveryBlockHoldsTheNamesOfItsLanguage) {
    // The block for each column of OwnScript, in the same order: column 4, traditional Chinese, is
    // block 6. A new column needs its block added here.
    const std::array<int, 6> ownScriptBlocks = {0, 2, 3, 5, 6, 8};
    for (int dino = 0; dino < 20; ++dino) {
        SCOPED_TRACE("dino " + std::to_string(dino));
        for (size_t column = 0; column < ownScriptBlocks.size(); ++column)
            EXPECT_EQ(name(ownScriptBlocks[column], dino), OwnScript[dino][column])
                << "block " << ownScriptBlocks[column];

        // German and Spanish start as the English name, and only names that differ are replaced:
        // one in German, six in Spanish. The comparison is exact, so a spelling changed in the
        // data file has to change here too.
        std::string german = English[dino];
        std::string spanish = English[dino];
        if (dino == 4)
            german = "Iguarodon";
        switch (dino) {
        case 1:
            spanish = "Estegosaurio";
            break;
        case 4:
            spanish = "Iguanodonte";
            break;
        case 5:
            spanish = "Triceráptos";
            break;
        case 10:
            spanish = "Alosaurio";
            break;
        case 11:
            spanish = "Tiranousarurio";
            break;
        case 15:
            spanish = "Espinosaurio";
            break;
        default:
            break;
        }
        EXPECT_EQ(name(1, dino), English[dino]);
        EXPECT_EQ(name(4, dino), English[dino]);
        EXPECT_EQ(name(7, dino), german);
        EXPECT_EQ(name(9, dino), spanish);
        EXPECT_EQ(name(10, dino), English[dino]);
    }
}

TEST_F(ShippedTexts, ExplanationsFitTheLengthOfTheirBlock) {
    struct Range {
        const char* language;
        size_t shortest;
        size_t longest;
    };
    // Indexed by block number, so the rows must stay in block order. Both ends of a range are
    // allowed.
    const std::array<Range, 11> ranges = {{{"Korean", 103, 170},
                                           {"English", 212, 385},
                                           {"Chinese simplified", 58, 108},
                                           {"Japanese", 96, 145},
                                           {"Indonesian", 245, 481},
                                           {"Thai", 177, 358},
                                           {"Chinese traditional", 68, 124},
                                           {"German", 233, 433},
                                           {"Russian", 262, 521},
                                           {"Spanish", 221, 423},
                                           {"Arabic", 185, 367}}};
    for (int block = 0; block < 11; ++block)
        for (int dino = 0; dino < 20; ++dino) {
            // Characters, not bytes: a Korean syllable takes three bytes in UTF-8, so text.size()
            // would run far over these limits.
            const size_t length = codePoints(explanation(block, dino));
            EXPECT_GE(length, ranges[block].shortest) << ranges[block].language << " dino " << dino;
            EXPECT_LE(length, ranges[block].longest) << ranges[block].language << " dino " << dino;
        }
}

TEST_F(ShippedTexts, CarriageReturnsAndSpacesSitWhereTheTextsKeepThem) {
    int spanishEndingInSpace = 0;
    for (int block = 0; block < 11; ++block)
        for (int dino = 0; dino < 20; ++dino) {
            SCOPED_TRACE("block " + std::to_string(block) + " dino " + std::to_string(dino));
            const std::string& text = explanation(block, dino);
            const bool endsWithReturn = text.back() == '\r';
            const bool endsWithSpace = text.back() == ' ';
            // Just two texts may end in a return, German dino 1 and Arabic dino 11, and the check
            // also fails if either of them loses it.
            EXPECT_EQ(endsWithReturn, (block == 7 && dino == 1) || (block == 10 && dino == 11));
            // A space at the end is accepted in Spanish only. Those are counted, and the total is
            // checked after the loops, whichever texts they are in.
            if (block == 9)
                spanishEndingInSpace += endsWithSpace;
            else
                EXPECT_FALSE(endsWithSpace);

            if (block == 10) {
                // rfind with position 0 can match only at the start, so this is a prefix test:
                // Arabic dino 11 must open with a return, "Tyrannosaurus" and a space.
                EXPECT_EQ(text.rfind(std::string("\r") + English[dino] + " ", 0), 0u);
            } else {
                EXPECT_NE(text.front(), '\r');
                EXPECT_NE(text.front(), ' ');
            }
            // a return inside a text would break a caption line
            const size_t inner = text.find('\r', block == 10 ? 1 : 0);
            // find gives the first return, so if that one is the last character there is no other.
            // For Arabic the search starts at 1 to pass over the return that opens the text.
            EXPECT_TRUE(inner == std::string::npos || inner == text.size() - 1);
            EXPECT_EQ(text.find('\n'), std::string::npos);
        }
    EXPECT_EQ(spanishEndingInSpace, 8);
}

// The name set beforehand must survive, which shows that the loader neither clears nor fills the
// tables when the file cannot be opened.
TEST(DinoTextsLoading, MissingFileIsAnErrorAndLeavesTheTablesAlone) {
    DinoTables tables;
    tables.names = {"kept"};
    std::string error;
    EXPECT_FALSE(brimvale::loadDinoTables("/nonexistent/dinos.json", tables, error));
    EXPECT_EQ(error,
              "Dino texts /nonexistent/dinos.json: cannot be read (No such file or directory)");
    EXPECT_EQ(tables.names, std::vector<std::string>{"kept"});
}

namespace {

// A well-formed data text whose one block can be spoiled by a replacement.
std::string dataText(int spoiledBlock = -1, const std::string& spoiled = "") {
    std::string twenty = "[";
    for (int i = 0; i < 20; ++i)
        twenty += std::string(i ? "," : "") + "\"t" + std::to_string(i) + "\"";
    twenty += "]";
    std::string text = "{\"blocks\":[";
    // The blocks are written in falling number order, so position 3 in the list is block 7.
    // spoiledBlock is that position and not the block number; the default -1 matches none and
    // leaves the text well formed.
    for (int block = 0; block < 11; ++block) {
        if (block)
            text += ",";
        if (block == spoiledBlock)
            text += spoiled;
        else
            text += "{\"block\":" + std::to_string(10 - block) + ",\"names\":" + twenty +
                    ",\"explanations\":" + twenty + "}";
    }
    return text + "]}";
}

} // namespace

TEST(DinoTextsLoading, BlocksAreFlattenedByTheirNumber) {
    DinoTables tables;
    std::string error;
    const std::string twenty19 = [] {
        std::string s = "[";
        for (int i = 0; i < 20; ++i)
            s += std::string(i ? "," : "") + "\"x" + std::to_string(i) + "\"";
        return s + "]";
    }();
    // the file lists blocks 10..0; the first one listed gets other texts
    const std::string text =
        dataText(0, "{\"block\":10,\"names\":" + twenty19 + ",\"explanations\":" + twenty19 + "}");
    ASSERT_TRUE(brimvale::parseDinoTables(text, "test", tables, error)) << error;
    ASSERT_EQ(tables.names.size(), 220u);
    ASSERT_EQ(tables.explanations.size(), 220u);
    // Block 10 stands first in the file yet lands at 10 * 20 = 200, so entry 207 is its x7. Entry
    // 199, the last of block 9, keeps t19, so the neighbouring block was not overwritten.
    EXPECT_EQ(tables.names[200 + 7], "x7");
    EXPECT_EQ(tables.explanations[219], "x19");
    EXPECT_EQ(tables.names[199], "t19");
}

TEST(DinoTextsLoading, WrongShapesAreRejectedWithAPlainLine) {
    std::string nineteen = "[";
    for (int i = 0; i < 19; ++i)
        nineteen += std::string(i ? "," : "") + "\"t\"";
    nineteen += "]";
    // A number followed by 19 texts makes 20 entries, so the list has the right length and is
    // refused for the type of entry 0.
    std::string withNumber = "[1";
    for (int i = 1; i < 20; ++i)
        withNumber += ",\"t\"";
    withNumber += "]";
    const std::string twenty = [] {
        std::string s = "[";
        for (int i = 0; i < 20; ++i)
            s += std::string(i ? "," : "") + "\"t\"";
        return s + "]";
    }();

    struct Case {
        std::string text;
        std::string error;
    };
    // Position 3 would normally be block 7. Calling it block 6 clashes with position 4, which is
    // block 6 already. An entry without a number can only be named by its position, hence "block
    // entry 3".
    const std::vector<Case> cases = {
        {"{\"blocks\": [", "Dino texts bad: not valid JSON"},
        {"", "Dino texts bad: not valid JSON"},
        {"[]", "Dino texts bad: no \"blocks\" list"},
        {"{\"blocks\":[]}", "Dino texts bad: has 0 blocks, expected 11"},
        {dataText(3, "{\"block\":7,\"names\":" + nineteen + ",\"explanations\":" + twenty + "}"),
         "Dino texts bad: block 7 has 19 names, expected 20"},
        {dataText(3, "{\"block\":7,\"names\":" + twenty + ",\"explanations\":" + nineteen + "}"),
         "Dino texts bad: block 7 has 19 explanations, expected 20"},
        {dataText(3, "{\"block\":7,\"names\":" + withNumber + ",\"explanations\":" + twenty + "}"),
         "Dino texts bad: block 7 names entry 0 is not a text"},
        {dataText(3, "{\"block\":7,\"explanations\":" + twenty + "}"),
         "Dino texts bad: block 7 has no \"names\" list"},
        {dataText(3, "{\"block\":6,\"names\":" + twenty + ",\"explanations\":" + twenty + "}"),
         "Dino texts bad: block 6 is given twice"},
        {dataText(3, "{\"block\":11,\"names\":" + twenty + ",\"explanations\":" + twenty + "}"),
         "Dino texts bad: block number 11 is out of range 0 to 10"},
        {dataText(3, "{\"names\":" + twenty + ",\"explanations\":" + twenty + "}"),
         "Dino texts bad: block entry 3 has no block number"},
    };
    for (const Case& c : cases) {
        // Fresh tables for each case. In the spoiled cases three good blocks come before the bad
        // one, so the checks below also show that nothing already read reaches the caller.
        DinoTables tables;
        tables.explanations = {"kept"};
        std::string error;
        EXPECT_FALSE(brimvale::parseDinoTables(c.text, "bad", tables, error)) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(tables.explanations, std::vector<std::string>{"kept"});
        EXPECT_TRUE(tables.names.empty());
    }
}
