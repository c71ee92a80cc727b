// The program as a user runs it: what it prints and returns, and what it leaves on the disk when
// it is stopped or killed.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/image/ImageCodec.h"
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

// One exit-status rule for the program and its commands, and it is written in --help.
TEST_F(Program, ExitStatusFollowsOneRule) {
    ProgramResult help = runProgram({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos) << help.out;

    ProgramResult scene =
        runProgram({"--headless", "--scene", "NoSuchScene", "--data-dir", dir.string()}, 30);
    EXPECT_EQ(scene.exitCode, 2) << "it once ran forever and exited 0";
    EXPECT_NE(scene.err.find("no scene 'NoSuchScene'"), std::string::npos) << scene.err;
    EXPECT_NE(scene.err.find("00_Init"), std::string::npos) << "the names are listed";
    EXPECT_NE(scene.err.find("04_Loading"), std::string::npos);

    const std::string missing = (dir / "missing.png").string();
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const Case cases[] = {
        {{"--frames", "x"}, 2},
        {{"recognize"}, 2},
        {{"recognize", "--dataset", (dir / "none.xml").string(), missing}, 2},
        {{"dataset", "build"}, 2},
        {{"capture", "--data-dir", dir.string(), missing}, 2},
        {{"nosuchcommand"}, 2},
    };
    for (const Case& c : cases) {
        ProgramResult r = runProgram(c.args, 60);
        EXPECT_EQ(r.exitCode, c.code) << c.args[0] << ": " << r.err;
        // what went wrong is said in the program's words, not OpenCV's
        EXPECT_EQ(r.err.find("[ WARN"), std::string::npos) << r.err;
    }
}

// A large photo of a page that recognize finds is found by capture too, and the command prints
// its answer alone: the scene's own log lines ("Trackable 12 found") stay in the log file.
TEST_F(Program, CaptureFindsALargePhotoAndSaysOnlyItsAnswer) {
    if (!headlessWorks())
        GTEST_SKIP() << "no headless OpenGL here";
    const std::string photo = (dir / "photo.jpg").string();
    {
        // the page on a desk, 8000 x 5404 as a phone's camera takes it
        ProgramResult r = runProgram(
            {"pages", "--out", (dir / "pages").string(), "--targets-only", "--page", "12"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    std::string page;
    for (const auto& e : fs::directory_iterator(dir / "pages"))
        page = e.path().string();
    ASSERT_FALSE(page.empty());
    ASSERT_EQ(
        std::system(("ffmpeg -loglevel error -y -i '" + page +
                     "' -vf 'pad=2400:1621:200:135:color=0x886644,scale=8000:5404' '" + photo + "'")
                        .c_str()),
        0);
    ProgramResult found = runProgram(
        {"recognize", "--dataset",
         std::string(BRIMVALE_ASSET_DIR) + "/StreamingAssets/Vuforia/QuorvellPlus_20150916.xml",
         photo});
    ASSERT_EQ(found.exitCode, 0) << found.err;
    ProgramResult r = runProgram({"capture", "--data-dir", (dir / "data").string(), photo});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"dino\": 12, \"file\": \"" + (dir / "data" / "dino_12.png").string() + "\"}\n");
    // nothing but the answer: no scene log lines, no library warnings
    EXPECT_EQ(r.err.find("Trackable"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("WARN"), std::string::npos) << r.err;
}

// Kills at random moments of a capture never cost the child another dinosaur: the store always
// opens, the dinosaurs it owned before keep their ownership and hunger, and the captured one is
// either not owned, or owned with a complete picture, or owned with no picture at all (which
// the loaders take as a missing file). A torn picture or a store moved aside would fail it.
TEST_F(Program, CaptureSurvivesFiftyKills) {
    if (!headlessWorks())
        GTEST_SKIP() << "no headless OpenGL here";
    const std::string photo = std::string(BRIMVALE_ASSET_DIR) + "/Pages/12_Pteranodon.png";
    const fs::path data = dir / "data";
    // how long one capture takes here, from start to exit
    auto began = std::chrono::steady_clock::now();
    ProgramResult once = runProgram({"capture", "--data-dir", (dir / "timing").string(), photo});
    ASSERT_EQ(once.exitCode, 0) << once.err;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    bv::Image coloring(2000, 1351, 4);
    const std::string owned = "1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|1";
    const std::string hunger = "100|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|100";
    fs::create_directories(data);
    ASSERT_TRUE(bv::savePngFile((data / "dino_0.png").string(), coloring));
    ASSERT_TRUE(bv::savePngFile((data / "dino_19.png").string(), coloring));
    std::mt19937 rng(20261225);
    std::uniform_real_distribution<double> moment(0.0, seconds);
    int ownedWithPicture = 0, ownedWithout = 0;
    for (int kill = 0; kill < 50; ++kill) {
        // each kill meets dinosaur 12 not yet captured, so each shows its own moment's outcome
        fs::remove(data / "dino_12.png");
        bv::Prefs::open((data / "prefs.sqlite").string());
        bv::Prefs::setString("OnDinos", owned);
        bv::Prefs::setString("DinoHunger", hunger);
        bv::Prefs::close();
        pid_t pid = startProgram({"capture", "--data-dir", data.string(), photo});
        std::this_thread::sleep_for(std::chrono::duration<double>(moment(rng)));
        ::kill(pid, SIGKILL);
        waitProgram(pid);

        bv::LogCapture log;
        bv::Prefs::open((data / "prefs.sqlite").string());
        EXPECT_FALSE(bv::Prefs::inMemoryOnly()) << "kill " << kill;
        std::string nowOwned = bv::Prefs::getString("OnDinos");
        std::string nowHunger = bv::Prefs::getString("DinoHunger");
        bv::Prefs::close();
        EXPECT_FALSE(log.containsSubstring("corrupt")) << "kill " << kill;
        ASSERT_EQ(nowOwned.size(), owned.size()) << nowOwned;
        for (size_t i : {size_t(0), size_t(38)})
            EXPECT_EQ(nowOwned[i], '1') << "kill " << kill << ": " << nowOwned;
        EXPECT_EQ(nowHunger.substr(0, 4), "100|") << nowHunger;
        EXPECT_EQ(nowHunger.substr(nowHunger.size() - 4), "|100") << nowHunger;
        const bool ownsTwelve = nowOwned[24] == '1';
        const fs::path picture = data / "dino_12.png";
        if (fs::exists(picture)) {
            bv::Image back;
            ASSERT_TRUE(bv::loadImageFile(picture.string(), back)) << "kill " << kill << ": torn";
            EXPECT_EQ(back.width, 2000);
            EXPECT_EQ(back.height, 1351);
            EXPECT_TRUE(ownsTwelve) << "the ownership is stored before the picture";
        }
        if (ownsTwelve)
            ++(fs::exists(picture) ? ownedWithPicture : ownedWithout);
        for (int d : {0, 19}) {
            bv::Image back;
            EXPECT_TRUE(
                bv::loadImageFile((data / ("dino_" + std::to_string(d) + ".png")).string(), back));
        }
    }
    for (auto& e : fs::directory_iterator(data))
        EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos);
    std::cout << "50 kills over " << seconds << " s captures: dinosaur 12 owned with its picture "
              << ownedWithPicture << " times, owned without one " << ownedWithout
              << " times, not owned " << 50 - ownedWithPicture - ownedWithout << " times\n";
}

} // namespace
} // namespace bvtest
