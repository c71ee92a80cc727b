// The program as a user runs it: what it prints and returns, and what it leaves on the disk when
// it is stopped or killed.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "engine/core/Prefs.h"
#include "tests/app/ProgramRun.h"

namespace bvtest {
namespace {

namespace fs = std::filesystem;

class Program : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() /
                   ("bv_program_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        bv::Prefs::close();
        fs::remove_all(dir);
    }
    std::string store() const { return (dir / "prefs.sqlite").string(); }
    bool headlessWorks() {
        ProgramResult r = runProgram({"--headless", "--frames", "1", "--data-dir", dir.string()});
        return r.exitCode == 0;
    }
};

// The store is closed on the way out, so its settings are in the store file itself and not
// only in its write-ahead log; the same when the program is told to stop.
TEST_F(Program, StoreIsClosedAtExitAndOnTermAndInt) {
    if (!headlessWorks())
        GTEST_SKIP() << "no headless OpenGL here";
    EXPECT_FALSE(fs::exists(store() + "-wal"));
    for (int sig : {SIGTERM, SIGINT}) {
        fs::remove(store());
        pid_t pid = startProgram({"--headless", "--data-dir", dir.string()});
        // the start-up restore writes the store (into its log) soon after the start
        auto written = [&] {
            if (!fs::exists(store()))
                return false;
            bv::Prefs::open(store());
            bool has = bv::Prefs::hasKey("BGM");
            bv::Prefs::close();
            return has;
        };
        for (int i = 0; i < 1000 && !written(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(written()) << "the program never wrote its settings";
        ASSERT_TRUE(fs::exists(store() + "-wal"));
        kill(pid, sig);
        ProgramResult r = waitProgram(pid);
        EXPECT_EQ(r.exitCode, 128 + sig) << "signal " << sig << " died of " << r.signal;
        EXPECT_FALSE(fs::exists(store() + "-wal")) << "signal " << sig;
        bv::Prefs::open(store());
        EXPECT_TRUE(bv::Prefs::hasKey("LastTime")) << "signal " << sig;
        EXPECT_EQ(bv::Prefs::getInt("BGM", 0), 1);
        bv::Prefs::close();
    }
}

} // namespace
} // namespace bvtest
