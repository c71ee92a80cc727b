/*
 * Plays the steps as a small state machine. beginFrame runs the current step with a per-step frame
 * counter, and the Progress it gets back decides whether to stay on that step, move on and end the
 * frame, or move on within the same frame. A screenshot is only noted there and taken in endFrame,
 * which also ends a run that has no step left. Pictures, object positions and screenshots go
 * through three process-wide hooks, which are empty until set.
 */
#include "engine/automation/ScriptRunner.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/input/Input.h"

namespace bv {

namespace {
// Being a function-local static, the hook is built on first use, so it can be set during static
// initialisation whatever the order of the source files.
ScriptRunner::CameraHook& cameraHook() {
    static ScriptRunner::CameraHook hook;
    return hook;
}
ScriptRunner::ScreenPointHook& screenPointHook() {
    static ScriptRunner::ScreenPointHook hook;
    return hook;
}
ScriptRunner::ScreenshotHook& screenshotHook() {
    static ScriptRunner::ScreenshotHook hook;
    return hook;
}

// Creates the folder a file is to be written in; false when it cannot.
bool prepareFolderFor(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty())
        return true;
    // create_directories also returns false when the folder already exists, so its result is
    // ignored and the is_directory check decides.
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    return std::filesystem::is_directory(parent, ec);
}

Vec2 lerp2(Vec2 a, Vec2 b, float t) {
    return a + (b - a) * t;
}
} // namespace

// Replaces the hook set before; an empty function puts it back to unset, and camera steps then
// fail.
void ScriptRunner::setCameraHook(CameraHook hook) {
    cameraHook() = std::move(hook);
}
void ScriptRunner::setScreenPointHook(ScreenPointHook hook) {
    screenPointHook() = std::move(hook);
}
void ScriptRunner::setScreenshotHook(ScreenshotHook hook) {
    screenshotHook() = std::move(hook);
}

ScriptRunner::ScriptRunner(Script script) : script_(std::move(script)) {}

std::unique_ptr<ScriptRunner> ScriptRunner::fromFile(const std::string& path) {
    std::string error;
    std::optional<Script> script = Script::load(path, error);
    if (!script) {
        Log::info(error);
        return nullptr;
    }
    return std::make_unique<ScriptRunner>(std::move(*script));
}

// Only records the failure and asks for the quit; the calling step still returns normally, and
// beginFrame then stops on finished_.
void ScriptRunner::fail(const ScriptStep& step, const std::string& what) {
    Log::info(script_.where(step) + ": " + what);
    finish(1);
}

void ScriptRunner::finish(int code) {
    // The first result stands, so a later finish(0) cannot turn a failure's 1 into success.
    if (finished_)
        return;
    finished_ = true;
    exitCode_ = code;
    if (Engine* e = Engine::tryCurrent())
        e->quit();
}

void ScriptRunner::beginFrame() {
    if (finished_ || ended_)
        return;
    const auto& steps = script_.steps();
    // Goes round again only after NoFrame: "frames 0" followed by a tap puts the finger down in
    // this same frame.
    while (next_ < steps.size()) {
        const ScriptStep& step = steps[next_];
        Progress p = runFrame(step, frameInStep_);
        if (finished_)
            return;
        if (p == Progress::More) {
            ++frameInStep_;
            return;
        }
        ++next_;
        frameInStep_ = 0;
        if (p == Progress::Done)
            break;
    }
    // Set in the frame of the last step, so endFrame can still take its screenshot before
    // quitting. An empty script ends in its first frame.
    if (next_ >= steps.size())
        ended_ = true;
}

void ScriptRunner::endFrame() {
    if (finished_)
        return;
    if (const ScriptStep* step = pendingScreenshot_) {
        // Cleared before the hook runs, so each request is served once.
        pendingScreenshot_ = nullptr;
        if (!screenshotHook())
            return fail(*step, "screenshot needs a renderer, and none is running");
        if (!prepareFolderFor(step->text) || !screenshotHook()(step->text))
            return fail(*step, "the screenshot could not be written to " + step->text);
    }
    if (ended_)
        finish(0);
}

// One case per step kind, each a few lines; the switch is the list of what a script can do.
ScriptRunner::Progress ScriptRunner::runFrame(const ScriptStep& s, int f) {
    const auto& n = s.numbers;
    switch (s.kind) {
    case StepKind::Tap:
        if (f == 0) {
            Input::injectTouchDown(0, {n[0], n[1]});
            return Progress::More;
        }
        Input::injectTouchUp(0);
        return Progress::Done;
    case StepKind::TapOn:
        if (f == 0) {
            Vec2 at;
            // The position is looked up once, before the finger goes down. After a failure the
            // returned Progress no longer matters.
            if (!screenPointHook() || !screenPointHook()(s.text, at)) {
                fail(s, "no object \"" + s.text + "\" on the screen");
                return Progress::Done;
            }
            Input::injectTouchDown(0, at);
            return Progress::More;
        }
        Input::injectTouchUp(0);
        return Progress::Done;
    case StepKind::Drag: {
        const int frames = s.count;
        Vec2 from{n[0], n[1]}, to{n[2], n[3]};
        if (f == 0) {
            Input::injectTouchDown(0, from);
            return Progress::More;
        }
        // With FRAMES 4, f = 1 to 4 moves to 0.25, 0.5, 0.75 and 1 of the way, and f = 5 lifts the
        // finger. A count of 0 goes straight to the release, so it never divides by zero.
        if (f <= frames) {
            Input::injectTouchMove(0, lerp2(from, to, static_cast<float>(f) / frames));
            return Progress::More;
        }
        Input::injectTouchUp(0);
        return Progress::Done;
    }
    case StepKind::Pinch: {
        const int frames = s.count;
        Vec2 centre{n[0], n[1]};
        auto place = [&](float t, bool down) {
            // Each finger sits half the distance from the centre: from 100 to 300, t = 0.5 gives
            // 200, so 100 pixels to either side.
            float half = (n[2] + (n[3] - n[2]) * t) * 0.5f;
            Vec2 a = centre - Vec2{half, 0}, b = centre + Vec2{half, 0};
            if (down) {
                Input::injectTouchDown(0, a);
                Input::injectTouchDown(1, b);
            } else {
                Input::injectTouchMove(0, a);
                Input::injectTouchMove(1, b);
            }
        };
        if (f == 0) {
            place(0, true);
            return Progress::More;
        }
        if (f <= frames) {
            place(static_cast<float>(f) / frames, false);
            return Progress::More;
        }
        Input::injectTouchUp(0);
        Input::injectTouchUp(1);
        return Progress::Done;
    }
    case StepKind::Down:
        Input::injectTouchDown(static_cast<int>(n[0]), {n[1], n[2]});
        break;
    case StepKind::Move:
        Input::injectTouchMove(static_cast<int>(n[0]), {n[1], n[2]});
        break;
    case StepKind::Up:
        Input::injectTouchUp(static_cast<int>(n[0]));
        break;
    case StepKind::Scroll:
        Input::injectScroll(n[0]);
        break;
    case StepKind::Key:
        if (f == 0) {
            Input::injectKeyDown(s.text);
            return Progress::More;
        }
        Input::injectKeyUp(s.text);
        return Progress::Done;
    case StepKind::Tilt: {
        // the rest of gravity lies along the screen, as when the device is raised toward upright
        float z = n[0];
        // Keeps the vector at length 1: z = 0.6 gives y = -0.8. The max keeps the root real when z
        // is beyond 1 or -1.
        Input::setAcceleration({0, -std::sqrt(std::max(0.0f, 1 - z * z)), z});
        break;
    }
    case StepKind::Wait: {
        if (f == 0)
            waited_ = 0;
        if (n[0] <= 0)
            return Progress::NoFrame;
        Engine* e = Engine::tryCurrent();
        waited_ += e ? e->unscaledDeltaTime() : 0;
        // The small tolerance absorbs rounding: 0.02 as a float is slightly low, so fifty of them
        // can sum to just under 1 and would cost an extra frame.
        return waited_ >= n[0] - 1e-5 ? Progress::Done : Progress::More;
    }
    case StepKind::Frames: {
        const int frames = s.count;
        if (frames == 0)
            return Progress::NoFrame;
        return f + 1 >= frames ? Progress::Done : Progress::More;
    }
    case StepKind::Camera: {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(s.text, ec))
            fail(s, "camera image not found: " + s.text);
        else if (!cameraHook())
            fail(s, "no camera source takes pushed pictures in this run");
        else if (!cameraHook()(s.text))
            fail(s, "the camera image could not be used: " + s.text);
        break;
    }
    case StepKind::Screenshot:
        // Points into script_, whose steps stay unchanged during the run, so the address is still
        // good in endFrame.
        pendingScreenshot_ = &s;
        break;
    case StepKind::Prefs: {
        bool ok = prepareFolderFor(s.text);
        if (ok) {
            std::ofstream out(s.text, std::ios::binary | std::ios::trunc);
            out << Prefs::toJson() << "\n";
            // Flushed here because a write error that first showed when the stream closed would go
            // unnoticed. A failed open ends up in the same check.
            ok = static_cast<bool>(out.flush());
        }
        if (!ok)
            fail(s, "the preferences could not be written to " + s.text);
        break;
    }
    case StepKind::Log:
        Log::info(s.text);
        break;
    case StepKind::Quit:
        next_ = script_.steps().size();
        finish(0);
        break;
    }
    return Progress::Done;
}

} // namespace bv
