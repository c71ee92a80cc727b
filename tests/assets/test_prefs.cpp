/*
 * Checks a persistent key-value store on real files: values come back after a reopen, a corrupt
 * file is replaced, an unwritable one is still read, and killed writers leave usable data. Prefs
 * is called without an object, so one open store is shared by the whole process, and the fixture
 * opens a fresh file before each test and closes it afterwards. Tests that damage or block the
 * file close the store first and then open it again. What that open decided is read from the
 * captured log as well as from the values.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

using namespace bv;
namespace fs = std::filesystem;

namespace {
std::string joined(const LogCapture& log) {
    std::string all;
    for (auto& l : log.lines())
        all += l + "\n";
    return all;
}

// The process id in the folder name keeps test processes running side by side apart. The path is
// fixed at construction, so a child forked later still uses its parent's file.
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
        // Some tests end with the store already closed, so closing twice has to be harmless.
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
    // Quotes, a semicolon and a comment mark would break the statement if the value were pasted
    // into SQL text.
    Prefs::setString("Quote", "it's \"fine\"; DROP TABLE prefs; --");
    Prefs::open(file); // a reopened store sees what was written
    EXPECT_TRUE(Prefs::hasKey("BGM"));
    EXPECT_EQ(Prefs::getInt("BGM", 0), 2);
    EXPECT_EQ(Prefs::getString("OnDinos"), "0|1");
    EXPECT_EQ(Prefs::getString("Quote"), "it's \"fine\"; DROP TABLE prefs; --");
    EXPECT_EQ(Prefs::getString("BGM", "x"), "x") << "an integer key has no text";
    EXPECT_EQ(Prefs::toJson(),
              R"({"BGM":2,"OnDinos":"0|1","Quote":"it's \"fine\"; DROP TABLE prefs; --"})");
}

TEST_F(PrefsTest, CorruptStoreIsMovedAsideAndReplaced) {
    Prefs::setInt("Version", 3);
    Prefs::close();
    // The second round has only the 4096 x's: a file of zero length would count as a valid empty
    // SQLite database.
    for (const char* junk : {"this is not a database at all, just some text", ""}) {
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << junk << std::string(4096, 'x');
        }
        // Leaves the junk as the only thing the next open can read.
        fs::remove(file + "-wal");
        fs::remove(file + "-shm");
        LogCapture log;
        Prefs::open(file);
        EXPECT_EQ(Prefs::getInt("Version", 0), 0);
        Prefs::setInt("Version", 5);
        EXPECT_EQ(Prefs::getInt("Version", 0), 5);
        EXPECT_TRUE(log.containsSubstring("is corrupt (")) << joined(log);
        EXPECT_TRUE(log.containsSubstring("moved it aside to"));
        Prefs::close();
    }
    // two corrupt stores within the same second keep two copies: none overwrites the other
    std::set<std::string> aside;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos)
            aside.insert(e.path().filename().string());
    EXPECT_EQ(aside.size(), 2u);
}

// A store that cannot be written just now (its journal cannot be opened, as on a full disk) is
// not corrupt: it stays where it is and its values are still read.
TEST_F(PrefsTest, TemporaryFailureKeepsTheStoreAndItsValues) {
    Prefs::setInt("Version", 3);
    Prefs::setString("OnDinos", "1|0|1");
    Prefs::close();
    EXPECT_FALSE(fs::exists(file + "-wal")) << "closing folds the log back into the store";
    // A directory under the log's name cannot be opened as a file, even by a user whom file
    // permissions do not stop.
    fs::create_directory(file + "-wal");
    {
        LogCapture log;
        Prefs::open(file);
        EXPECT_FALSE(log.containsSubstring("moved it aside")) << joined(log);
        EXPECT_TRUE(log.containsSubstring("cannot be written")) << joined(log);
        EXPECT_TRUE(log.containsSubstring("using its stored values in memory")) << joined(log);
        EXPECT_TRUE(Prefs::inMemoryOnly());
        EXPECT_EQ(Prefs::getInt("Version", 0), 3);
        EXPECT_EQ(Prefs::getString("OnDinos"), "1|0|1");
        // The count is compared as a difference, so writes that failed earlier do not matter.
        long long unsaved = Prefs::unsavedWrites();
        EXPECT_FALSE(Prefs::setString("OnDinos", "1|1|1"));
        EXPECT_EQ(Prefs::getString("OnDinos"), "1|1|1") << "the run goes on with it in memory";
        EXPECT_EQ(Prefs::unsavedWrites(), unsaved + 1);
        Prefs::close();
    }
    fs::remove(file + "-wal");
    Prefs::open(file);
    EXPECT_FALSE(Prefs::inMemoryOnly());
    // The value set while in memory only, 1|1|1, went away with the close.
    EXPECT_EQ(Prefs::getString("OnDinos"), "1|0|1");
    for (auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos);
}

TEST_F(PrefsTest, StoreThatCannotBeCreatedClaimsNoMove) {
    Prefs::close();
    LogCapture log;
    // SQLite creates a missing file but not its missing parent folders.
    Prefs::open((dir / "no" / "such" / "folder" / "prefs.sqlite").string());
    EXPECT_FALSE(log.containsSubstring("moved it aside")) << joined(log);
    EXPECT_TRUE(log.containsSubstring("settings are kept in memory only")) << joined(log);
    EXPECT_FALSE(Prefs::setInt("BGM", 2));
    EXPECT_EQ(Prefs::getInt("BGM", 0), 2);
}

TEST_F(PrefsTest, SurvivesKilledWriters) {
    // An open SQLite connection must not be carried across a fork, so parent and child each open
    // their own.
    Prefs::close();
    std::mt19937 rng(1234);
    int lastSeen = -1;
    for (int round = 0; round < 6; ++round) {
        // the writer says when its first write is in, so a busy machine still kills it mid-run
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            Prefs::open(file);
            int start = Prefs::getInt("counter", 0);
            // The loop has no exit: the child ends by being killed and never runs on into the
            // parent's checks.
            for (int i = start + 1;; ++i) {
                Prefs::setInt("counter", i);
                Prefs::setString("text", "value-" + std::to_string(i));
                Prefs::setString("OnDinos", std::to_string(i % 2) + "|0|0");
                if (i == start + 1) {
                    const char one = 1;
                    (void)!write(ready[1], &one, 1);
                    close(ready[1]);
                }
            }
        }
        // With the parent's write end closed, a child that dies early makes the read return 0
        // instead of blocking forever.
        close(ready[1]);
        char got = 0;
        ASSERT_EQ(read(ready[0], &got, 1), 1) << "the writer died before its first write";
        close(ready[0]);
        usleep(rng() % 40000);
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the writer is really gone, and its file locks with it, before the store is
        // opened here.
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
            // The counter is written before the text, so a kill between the two leaves, say,
            // counter 8 beside value-7.
            EXPECT_TRUE(n == counter || n == counter - 1) << text << " vs " << counter;
            std::string owned = Prefs::getString("OnDinos");
            // empty when every writer so far was killed before its first list
            EXPECT_TRUE(owned.empty() || owned == "0|0|0" || owned == "1|0|0") << owned;
        }
        Prefs::close();
    }
    EXPECT_GT(lastSeen, 0) << "the writer never got to write";
}
