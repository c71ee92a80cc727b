// The command line as the program reads it, before anything starts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"

namespace {

// Puts the program name in front, as main receives it, so the options start at index 1. The list
// is taken by value because the parser wants writable char pointers; they point into this copy,
// which lasts until the return.
std::optional<brimvale::Options> parse(std::vector<std::string> args, std::string& error) {
    args.insert(args.begin(), "brimvale");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    return brimvale::parseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

} // namespace

TEST(Options, EveryOptionLandsInItsField) {
    std::string error;
    // The size has a capital X, which must be accepted as the separator. The frame count becomes a
    // number, while the camera stays text.
    auto o = parse({"--headless",  "--raw-colors",
                    "--frames",    "12",
                    "--data-dir",  "D",
                    "--language",  "Korean",
                    "--platform",  "android",
                    "--script",    "S",
                    "--camera",    "2",
                    "--scene",     "07_Hologram",
                    "--bundles",   "http://b",
                    "--data-path", "P.obb",
                    "--size",      "800X600"},
                   error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless && o->rawColors && !o->help);
    EXPECT_EQ(o->frames, 12);
    EXPECT_EQ(o->dataDir, "D");
    EXPECT_EQ(o->language, "Korean");
    EXPECT_EQ(o->platform, "android");
    EXPECT_EQ(o->script, "S");
    EXPECT_EQ(o->camera, "2");
    EXPECT_EQ(o->scene, "07_Hologram");
    EXPECT_EQ(o->bundles, "http://b");
    EXPECT_EQ(o->dataPath, "P.obb");
    EXPECT_EQ(o->width, 800);
    EXPECT_EQ(o->height, 600);
    // Each word was used as an option or its value, so nothing is left for a subcommand.
    EXPECT_TRUE(o->rest.empty());
}

// After a subcommand its words are its own, but --data-dir is still read for the shared store.
TEST(Options, SubcommandKeepsItsArgumentsAndTheDataFolder) {
    std::string error;
    // "x" would be refused as a screen size, so parsing succeeds only if what follows "capture" is
    // not checked as the program's own options.
    auto o = parse({"capture", "--size", "x", "--data-dir", "D", "photo.jpg"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->dataDir, "D");
    // --data-dir is read but not taken out: the subcommand still gets its words complete and in
    // order.
    EXPECT_EQ(o->rest,
              (std::vector<std::string>{"capture", "--size", "x", "--data-dir", "D", "photo.jpg"}));
    EXPECT_EQ(o->width, 1280) << "the subcommand's --size is not the screen's";
}

TEST(Options, BadCommandLinesSayWhatIsWrong) {
    // "3x" shows that the whole word must be a number, and the empty string counts as a given but
    // bad value, unlike a missing one. "10x10" is well formed but below the minimum of 16;
    // "800x600x" fails for what trails the height.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--scene"}, "--scene needs a value"},
        {{"--size"}, "--size needs a value"},
        {{"--frames", "-1"}, "--frames needs a non-negative number, not '-1'"},
        {{"--frames", "3x"}, "--frames needs a non-negative number, not '3x'"},
        {{"--frames", ""}, "--frames needs a non-negative number, not ''"},
        {{"--size", "10x10"}, "--size needs WIDTHxHEIGHT (16 to 16384), not '10x10'"},
        {{"--size", "800x600x"}, "--size needs WIDTHxHEIGHT (16 to 16384), not '800x600x'"},
        {{"--size", "800*600"}, "--size needs WIDTHxHEIGHT (16 to 16384), not '800*600'"},
        {{"--bogus"}, "unknown option '--bogus'"},
    };
    for (const auto& [args, message] : cases) {
        // A fresh string for each case, so a message left by the one before cannot match. The
        // whole text is compared, so rewording a message in the parser means changing it here too.
        std::string error;
        EXPECT_FALSE(parse(args, error)) << args[0];
        EXPECT_EQ(error, message);
    }
}
