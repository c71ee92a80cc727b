// Whole-file checking of scripts: the first bad line is named with its number.

#include <gtest/gtest.h>

#include "engine/automation/Script.h"
#include "engine/core/Log.h"

using bv::Script;
using bv::StepKind;

namespace {

TEST(ScriptParse, ReadsStepsCommentsAndBlankLines) {
    std::string error;
    // Mixes both line endings, comments on their own line and after a step, indentation, a blank
    // line and a last line without an ending.
    auto script = Script::parse("# a short visit\r\n"
                                "tap 10 20   # the start button\r\n"
                                "\n"
                                "   drag 0 0 100 50.5 4\n"
                                "pinch 640 360 100 300 10\n"
                                "key Page Down\n"
                                "wait 1.5\n"
                                "log  hello there  \n"
                                "screenshot out/first shot.png\n"
                                "tapon  Canvas/Start Button \n"
                                "quit",
                                "s.txt", error);
    // Checked before the script is used, with the parser's message shown if it was refused.
    ASSERT_TRUE(script) << error;
    const auto& steps = script->steps();
    ASSERT_EQ(steps.size(), 9u);
    EXPECT_EQ(steps[0].kind, StepKind::Tap);
    EXPECT_EQ(steps[0].line, 2);
    EXPECT_EQ(steps[0].numbers, (std::vector<float>{10, 20}));
    EXPECT_EQ(steps[1].line, 4);
    EXPECT_EQ(steps[1].numbers, (std::vector<float>{0, 0, 100, 50.5f, 4}));
    // Text keeps its inner spaces and loses those around it, so key names, paths and object names
    // may contain spaces without quotes.
    EXPECT_EQ(steps[3].text, "Page Down");
    EXPECT_EQ(steps[5].text, "hello there");
    EXPECT_EQ(steps[6].text, "out/first shot.png");
    EXPECT_EQ(steps[7].kind, StepKind::TapOn);
    EXPECT_EQ(steps[7].text, "Canvas/Start Button");
    EXPECT_EQ(steps[8].kind, StepKind::Quit);
    // Joins the name given to parse() with the step's line, the form used at the start of error
    // messages.
    EXPECT_EQ(script->where(steps[8]), "s.txt:11");
}

TEST(ScriptParse, FirstBadLineIsReported) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The first case has two bad lines and only the earlier one is reported. The rest cover wrong
    // counts, numbers that are malformed or too big for a float, "nan", limits of single values,
    // and step names, where case matters. A comment is removed before values are counted, so the
    // screenshot line has no path left.
    const Case cases[] = {
        {"tap 1 2\n\n# fine so far\ntapp 3 4\nbogus", "s.txt:4: unknown step 'tapp'"},
        {"tap 1", "s.txt:1: 'tap' takes 2 values (tap X Y), got 1"},
        {"tap 1 2 3", "s.txt:1: 'tap' takes 2 values (tap X Y), got 3"},
        {"quit now", "s.txt:1: 'quit' takes 0 values (quit), got 1"},
        {"drag 0 0 10 x 5", "s.txt:1: bad number 'x' for Y2 of 'drag'"},
        {"tap 1e99 2", "s.txt:1: bad number '1e99' for X of 'tap'"},
        {"tap nan 2", "s.txt:1: bad number 'nan' for X of 'tap'"},
        {"tap 5px 2", "s.txt:1: bad number '5px' for X of 'tap'"},
        {"drag 0 0 1 1 0",
         "s.txt:1: FRAMES of 'drag' must be a whole number of at least 1, got '0'"},
        {"pinch 0 0 10 20 2.5",
         "s.txt:1: FRAMES of 'pinch' must be a whole number of at least 1, got '2.5'"},
        {"pinch 0 0 -10 20 2",
         "s.txt:1: FROM_DISTANCE of 'pinch' must be a number of at least 0, got '-10'"},
        {"frames -1", "s.txt:1: N of 'frames' must be a whole number of at least 0, got '-1'"},
        // once read as a float: 2147483600 became 2^31, and the step ended after one frame
        {"frames 2147483600",
         "s.txt:1: N of 'frames' '2147483600' is too large (at most 1000000000)"},
        {"drag 0 0 1 1 99999999999999999999",
         "s.txt:1: FRAMES of 'drag' '99999999999999999999' is too large (at most 1000000000)"},
        {"wait -1", "s.txt:1: SECONDS of 'wait' must be a number of at least 0, got '-1'"},
        {"down 12 1 1", "s.txt:1: FINGER of 'down' must be a finger number from 0 to 9, got '12'"},
        {"key Escpe", "s.txt:1: unknown key 'Escpe'"},
        {"key", "s.txt:1: 'key' needs NAME (key NAME)"},
        {"screenshot   # where?", "s.txt:1: 'screenshot' needs PATH (screenshot PATH)"},
        {"Tap 1 2", "s.txt:1: unknown step 'Tap'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Script::parse(c.text, "s.txt", error)) << c.text;
        // The whole message is compared, so a change in wording has to be made here too.
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ScriptParse, MissingFileIsAnError) {
    std::string error;
    EXPECT_FALSE(Script::load("/nonexistent/run.txt", error));
    // Only the beginning is compared; what follows it may vary.
    EXPECT_EQ(error.rfind("/nonexistent/run.txt: the script cannot be read", 0), 0u) << error;
    // Some systems let a folder be opened like a file, so it gets a message of its own.
    EXPECT_FALSE(Script::load("/tmp", error)); // a folder is not a script
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
}

TEST(ScriptParse, CountsAreExactAndAByteOrderMarkIsAccepted) {
    std::string error;
    // The literal is split because a hex escape takes in all hex digits that follow: joined up,
    // the "f" of "frames" would become part of the last byte.
    auto script = Script::parse("\xEF\xBB\xBF"
                                "frames 999999999\ndrag 0 0 1 1 16777217\n",
                                "s.txt", error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->steps().size(), 2u);
    // Just below the highest count allowed; as a float it would round up to 1000000000.
    EXPECT_EQ(script->steps()[0].count, 999999999);
    EXPECT_EQ(script->steps()[1].count, 16777217) << "a float would make it 16777216";
}

} // namespace
