#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

using namespace bv;
namespace fs = std::filesystem;

namespace {
struct PrefsTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("bv_prefs_" + std::to_string(::getpid()));
    std::string file;
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "prefs.sqlite").string();
        Prefs::open(file);
    }
    void TearDown() override {
        Prefs::close();
        fs::remove_all(dir);
    }
};
} // namespace

TEST_F(PrefsTest, ReadsDefaultsAndWrites) {
    EXPECT_FALSE(Prefs::hasKey("BGM"));
    EXPECT_EQ(Prefs::getInt("BGM", 7), 7);
    EXPECT_EQ(Prefs::getString("LastTime", "none"), "none");
    Prefs::setInt("BGM", 2);
    Prefs::setString("OnDinos", "0|1");
    Prefs::setString("Quote", "it's \"fine\"; DROP TABLE prefs; --");
    Prefs::open(file);   // a reopened store sees what was written
    EXPECT_TRUE(Prefs::hasKey("BGM"));
    EXPECT_EQ(Prefs::getInt("BGM", 0), 2);
    EXPECT_EQ(Prefs::getString("OnDinos"), "0|1");
    EXPECT_EQ(Prefs::getString("Quote"), "it's \"fine\"; DROP TABLE prefs; --");
    EXPECT_EQ(Prefs::getString("BGM", "x"), "x") << "an integer key has no text";
    EXPECT_EQ(Prefs::toJson(), R"({"BGM":2,"OnDinos":"0|1","Quote":"it's \"fine\"; DROP TABLE prefs; --"})");
}

TEST_F(PrefsTest, CorruptStoreIsMovedAsideAndReplaced) {
    Prefs::setInt("Version", 3);
    Prefs::close();
    for (const char* junk : {"this is not a database at all, just some text", ""}) {
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << junk << std::string(4096, 'x');
        }
        fs::remove(file + "-wal");
        fs::remove(file + "-shm");
        LogCapture log;
        Prefs::open(file);
        EXPECT_EQ(Prefs::getInt("Version", 0), 0);
        Prefs::setInt("Version", 5);
        EXPECT_EQ(Prefs::getInt("Version", 0), 5);
        EXPECT_TRUE(log.containsSubstring("could not be read; moved it aside to"));
        Prefs::close();
    }
    int aside = 0;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) ++aside;
    EXPECT_GE(aside, 1);
}

TEST_F(PrefsTest, SurvivesKilledWriters) {
    Prefs::close();
    std::mt19937 rng(1234);
    int lastSeen = -1;
    for (int round = 0; round < 6; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Prefs::open(file);
            int start = Prefs::getInt("counter", 0);
            for (int i = start + 1;; ++i) {
                Prefs::setInt("counter", i);
                Prefs::setString("text", "value-" + std::to_string(i));
                Prefs::setString("OnDinos", std::to_string(i % 2) + "|0|0");
            }
        }
        usleep(20000 + rng() % 80000);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        LogCapture log;
        Prefs::open(file);
        EXPECT_FALSE(log.containsSubstring("moved it aside")) << "round " << round;
        int counter = Prefs::getInt("counter", -1);
        EXPECT_GE(counter, lastSeen) << "a committed write was lost";
        lastSeen = counter;
        std::string text = Prefs::getString("text");
        if (counter > 0) {
            ASSERT_EQ(text.rfind("value-", 0), 0u) << text;
            int n = std::stoi(text.substr(6));
            EXPECT_TRUE(n == counter || n == counter - 1) << text << " vs " << counter;
            std::string owned = Prefs::getString("OnDinos");
            EXPECT_TRUE(owned == "0|0|0" || owned == "1|0|0") << owned;
        }
        Prefs::close();
    }
    EXPECT_GT(lastSeen, 0) << "the writer never got to write";
}
