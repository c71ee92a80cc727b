// Scripts played in the headless engine: what the frames see, how long steps last, and how
// failures end the run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/automation/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"

using namespace bv;
namespace fs = std::filesystem;

namespace {

// What each frame's update saw.
struct Seen {
    // The number of the frame in which update() ran.
    long long frame;
    std::vector<Touch> touches;
    bool escapeDown, escapeUp;
    float scroll;
    Vec3 acceleration;
};

// Adds one record for each update, so the index in the list is the number of frames since the
// start. The list belongs to the test, and "out" must be set before the first frame.
class Probe : public Component {
public:
    std::vector<Seen>* out = nullptr;
    void update() override {
        // The touches are stored by value, since each frame brings new ones.
        out->push_back({Engine::current().frameCount(), Input::touches(),
                        Input::getKeyDown("Escape"), Input::getKeyUp("Escape"),
                        Input::getAxis("Mouse ScrollWheel"), Input::acceleration()});
    }
};

// Keeps the engine alive after a run, so tests can ask the runner for its result and read what the
// probe recorded.
class Scripted : public ::testing::Test {
protected:
    void TearDown() override {
        // The hooks are static and would otherwise reach the next test, where they could refer to
        // variables that are gone.
        ScriptRunner::setCameraHook({});
        ScriptRunner::setScreenshotHook({});
        // With an error code the cleanup does not throw on a file system error.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs the script to its end (or a frame limit) at the given frame time.
    void play(const std::string& text, float frameTime = 1.0f / 60.0f, long long limit = 1000) {
        std::string error;
        auto script = Script::parse(text, "s.txt", error);
        // A failure here leaves only this function; the calling test carries on.
        ASSERT_TRUE(script) << error;
        EngineConfig config;
        config.frameTime = frameTime;
        // Plain assignment would build the new engine before destroying the old one. The old
        // runner goes with it, so "runner" points to nothing valid until it is set again below.
        engine.reset(); // one engine at a time
        engine = std::make_unique<Engine>(config);
        engine->addSubsystem(
            std::make_unique<InputSystem>(InputConfig{.screenWidth = 640, .screenHeight = 360}));
        // The script is moved out of the parse result into the runner, which the engine then owns.
        runner = engine->addSubsystem(std::make_unique<ScriptRunner>(std::move(*script)));
        engine->scenes().createScene("Test");
        GameObject::create("Probe")->addComponent<Probe>()->out = &seen;
        // Returns when the script asks to quit, or at the limit if it never does.
        engine->run(limit);
    }
    long long frames() const { return engine->frameCount(); }

    LogCapture log;
    fs::path dir = fs::temp_directory_path() / ("bv_script_" + std::to_string(::getpid()));
    std::unique_ptr<Engine> engine;
    ScriptRunner* runner = nullptr;
    std::vector<Seen> seen;
};

// Gives the phases of a frame in touch order, so one comparison checks both how many touches there
// are and their states.
std::vector<TouchPhase> phasesOf(const Seen& s) {
    std::vector<TouchPhase> p;
    for (const Touch& t : s.touches)
        p.push_back(t.phase);
    return p;
}

TEST_F(Scripted, TapIsAPressFrameThenAReleaseFrame) {
    play("tap 50 60");
    // The run stops right after the release frame, with no idle frame added.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(phasesOf(seen[0]), (std::vector{TouchPhase::Began}));
    EXPECT_EQ(seen[0].touches[0].position, (Vec2{50, 60}));
    EXPECT_EQ(phasesOf(seen[1]), (std::vector{TouchPhase::Ended}));
    EXPECT_TRUE(runner->finished());
    EXPECT_EQ(runner->exitCode(), 0);
    EXPECT_TRUE(engine->quitRequested());
}

TEST_F(Scripted, DragMovesEveryFrameAndEndsAtItsTarget) {
    play("drag 100 100 140 80 4\nframes 1");
    // One press, four moves, one release and the extra idle frame.
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(phasesOf(seen[0]), (std::vector{TouchPhase::Began}));
    Vec2 travelled;
    for (int i = 1; i <= 4; ++i) {
        ASSERT_EQ(phasesOf(seen[i]), (std::vector{TouchPhase::Moved})) << i;
        // Each move covers a quarter of the way: 40 / 4 = 10 and -20 / 4 = -5.
        EXPECT_EQ(seen[i].touches[0].deltaPosition, (Vec2{10, -5})) << i;
        travelled = travelled + seen[i].touches[0].deltaPosition;
    }
    EXPECT_EQ(travelled, (Vec2{40, -20}));
    EXPECT_EQ(phasesOf(seen[5]), (std::vector{TouchPhase::Ended}));
    // The release happens where the last move ended, so it adds no jump.
    EXPECT_EQ(seen[5].touches[0].position, (Vec2{140, 80}));
    // A lifted finger is reported once as ended and is gone in the next frame.
    EXPECT_TRUE(seen[6].touches.empty());
}

TEST_F(Scripted, PinchSpreadsTwoFingersAboutTheCentre) {
    play("pinch 320 180 100 200 5");
    ASSERT_EQ(seen.size(), 7u);
    ASSERT_EQ(seen[0].touches.size(), 2u);
    // A distance of 100 puts the fingers 50 to each side of x 320, at 270 and 370.
    EXPECT_EQ(seen[0].touches[0].position, (Vec2{270, 180}));
    EXPECT_EQ(seen[0].touches[1].position, (Vec2{370, 180}));
    for (int i = 1; i <= 5; ++i) {
        const Touch& a = seen[i].touches[0];
        const Touch& b = seen[i].touches[1];
        float now = (b.position - a.position).length();
        // Taking each finger's own movement off its position gives the distance one frame earlier.
        // It has to grow by (200 - 100) / 5 = 20 per move.
        float before = ((b.position - b.deltaPosition) - (a.position - a.deltaPosition)).length();
        EXPECT_NEAR(now - before, 20, 1e-3) << i;
        EXPECT_EQ(a.phase, TouchPhase::Moved);
    }
    EXPECT_EQ(phasesOf(seen[6]), (std::vector{TouchPhase::Ended, TouchPhase::Ended}));
    EXPECT_FLOAT_EQ((seen[6].touches[1].position - seen[6].touches[0].position).length(), 200);
}

TEST_F(Scripted, FingersByNumberKeyScrollAndTilt) {
    play("down 2 10 10\nmove 2 12 10\nframes 1\nup 2\n"
         "key Escape\nscroll -0.3\ntilt 1\n");
    // Each step takes one frame except the key, which needs one for the press and one for the
    // release.
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0].touches[0].fingerId, 2);
    EXPECT_EQ(phasesOf(seen[1]), (std::vector{TouchPhase::Moved}));
    // A held finger stays in the list while other steps run.
    EXPECT_EQ(phasesOf(seen[2]), (std::vector{TouchPhase::Stationary}));
    EXPECT_EQ(phasesOf(seen[3]), (std::vector{TouchPhase::Ended}));
    EXPECT_TRUE(seen[4].escapeDown && !seen[4].escapeUp);
    EXPECT_TRUE(!seen[5].escapeDown && seen[5].escapeUp);
    EXPECT_FLOAT_EQ(seen[6].scroll, -0.3f);
    // Until a tilt step runs, the device lies face up; "tilt 1" then replaces the whole vector.
    EXPECT_EQ(seen[6].acceleration, InputState::FaceUp);
    EXPECT_EQ(seen[7].acceleration, (Vec3{0, 0, 1}));
}

TEST_F(Scripted, WaitRunsFramesUntilThatMuchTimePassed) {
    struct Case {
        const char* text;
        float frameTime;
        long long frames;
    };
    // A wait rounds up to whole frames: 0.03 s at 0.02 s takes 2. As a float, 0.02 is slightly too
    // small, so 50 frames add up to just under a second and must still be enough. Two waits in a
    // row lose no frame between them. In the last case the three steps after "frames 3" add only
    // one frame together.
    const Case cases[] = {
        {"wait 1", 0.02f, 50},
        {"wait 1", 1.0f / 60.0f, 60},
        {"wait 0.5\nwait 0.5", 0.02f, 50},
        {"wait 0.03", 0.02f, 2},
        {"frames 3\nwait 0\nframes 0\nlog done", 0.02f, 4},
    };
    for (const Case& c : cases) {
        seen.clear();
        play(c.text, c.frameTime);
        EXPECT_EQ(frames(), c.frames) << c.text;
        EXPECT_EQ(runner->exitCode(), 0) << c.text;
    }
}

TEST_F(Scripted, WaitCountsRealFramesEvenWhenTheGameIsPaused) {
    std::string error;
    auto script = Script::parse("wait 0.1", "s.txt", error);
    // Built by hand because the time scale must be set before the run, which play() leaves no room
    // for. The runner needs no input system just to wait.
    Engine e;
    e.setTimeScale(0);
    auto* r = e.addSubsystem(std::make_unique<ScriptRunner>(std::move(*script)));
    e.run(100);
    EXPECT_TRUE(r->finished());
    // 0.1 s at the default 1/60 s per frame, although game time stands still.
    EXPECT_EQ(e.frameCount(), 6);
}

TEST_F(Scripted, QuitEndsTheRunEarly) {
    play("log first\nquit\nlog never");
    EXPECT_TRUE(log.contains("first"));
    EXPECT_FALSE(log.contains("never"));
    // One frame for the log step and one for quit; the line after it is never reached.
    EXPECT_EQ(frames(), 2);
    EXPECT_EQ(runner->exitCode(), 0);
}

TEST_F(Scripted, PrefsAreWrittenAsJson) {
    fs::create_directories(dir);
    Prefs::open((dir / "prefs.sqlite").string());
    Prefs::setInt("stage", 3);
    Prefs::setString("OnDinos", "1|0|1");
    // The "dumps" folder does not exist yet; the step has to create it.
    std::string out = (dir / "dumps" / "after.json").string();
    play("prefs " + out);
    // Closed before the checks, since a failed assertion would leave the test with the store still
    // open.
    Prefs::close();
    ASSERT_EQ(runner->exitCode(), 0);
    std::ifstream in(out);
    ASSERT_TRUE(in) << out;
    // With exceptions turned off, bad JSON gives a value that is not an object, which the next
    // check reports.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(j.is_object());
    // Numbers stay numbers and text stays text in the file.
    EXPECT_EQ(j["stage"], 3);
    EXPECT_EQ(j["OnDinos"], "1|0|1");
}

TEST_F(Scripted, ScreenshotAndCameraGoThroughTheirHooks) {
    fs::create_directories(dir);
    std::string picture = (dir / "page.png").string();
    // The step checks that the picture exists before it calls the hook. Its content is not read
    // here, so any bytes will do.
    std::ofstream(picture) << "png";
    std::vector<std::string> shots, pushed;
    // Captures local variables by reference, so it is valid only during this test; TearDown
    // removes it.
    ScriptRunner::setScreenshotHook([&](const std::string& p) {
        shots.push_back(p);
        return true;
    });
    ScriptRunner::setCameraHook([&](const std::string& p) {
        pushed.push_back(p);
        return true;
    });
    std::string shot = (dir / "shots" / "one.png").string();
    play("camera " + picture + "\nscreenshot " + shot);
    EXPECT_EQ(runner->exitCode(), 0);
    EXPECT_EQ(pushed, (std::vector{picture}));
    EXPECT_EQ(shots, (std::vector{shot}));
    EXPECT_TRUE(fs::is_directory(dir / "shots")); // made for the renderer to write into
}

TEST_F(Scripted, FailingStepNamesItsLineAndEndsWithAnError) {
    fs::create_directories(dir);
    // An ordinary file. It passes the camera step's check for existence, and used as a folder in a
    // path it makes writing fail.
    std::string blocker = (dir / "file").string();
    std::ofstream(blocker) << "x";
    struct Case {
        std::string text;
        std::string line;
    };
    // No hooks are set for these cases, which is what the camera and screenshot messages report.
    const std::vector<Case> cases = {
        {"frames 2\ncamera /nonexistent/page.png\nlog after",
         "s.txt:2: camera image not found: /nonexistent/page.png"},
        {"camera " + blocker, "s.txt:1: no camera source takes pushed pictures in this run"},
        {"screenshot " + blocker + ".png",
         "s.txt:1: screenshot needs a renderer, and none is running"},
        {"# the folder is a file\nprefs " + blocker + "/p.json",
         "s.txt:2: the preferences could not be written to " + blocker + "/p.json"},
    };
    for (const Case& c : cases) {
        // The log and the records are shared by all cases, so lines of an earlier one could
        // satisfy a later check.
        log.clear();
        seen.clear();
        play(c.text);
        EXPECT_TRUE(log.contains(c.line)) << c.text;
        // A failed step ends the run, so the steps after it must not leave a trace.
        EXPECT_FALSE(log.contains("after")) << c.text;
        EXPECT_TRUE(runner->finished());
        EXPECT_EQ(runner->exitCode(), 1) << c.text;
    }
    // Hooks that are present but report failure give messages different from those for missing
    // hooks.
    ScriptRunner::setCameraHook([](const std::string&) { return false; });
    ScriptRunner::setScreenshotHook([](const std::string&) { return false; });
    play("camera " + blocker + "\n");
    EXPECT_TRUE(log.contains("s.txt:1: the camera image could not be used: " + blocker));
    play("screenshot " + blocker + "/x.png\n");
    EXPECT_TRUE(
        log.contains("s.txt:1: the screenshot could not be written to " + blocker + "/x.png"));
    EXPECT_EQ(runner->exitCode(), 1);
}

TEST_F(Scripted, FromFileLogsTheBadLine) {
    fs::create_directories(dir);
    std::string file = (dir / "run.txt").string();
    std::ofstream(file) << "tap 1 2\nwait soon\n";
    EXPECT_EQ(ScriptRunner::fromFile(file), nullptr);
    EXPECT_TRUE(
        log.contains(file + ":2: SECONDS of 'wait' must be a number of at least 0, got 'soon'"));
}

} // namespace
