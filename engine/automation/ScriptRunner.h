#pragma once
// Plays a Script, one action per frame, so that a whole run of the app can be replayed and
// looked at.
// Runs just before the input step of each frame, so the input a step injects is seen by the
// same frame. When the last step has run (or at "quit") it asks the engine to quit at the end of
// that frame; a step that fails at run time (a camera image that is missing, a screenshot or
// preferences file that cannot be written) logs "FILE:LINE: what failed" and quits too.
// exitCode() is then the program's exit status: 0 on success, 1 on failure.
//
// A scripted run should use a fixed frame time (the engine's default 1/60 s): "wait 1" then runs
// 60 frames, or 50 at 0.02 s. Waits count unscaled time, so a paused game cannot stall a script.

#include <functional>
#include <memory>
#include <string>

#include "engine/automation/Script.h"
#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"
#include "engine/input/InputSystem.h"

namespace bv {

class ScriptRunner : public Subsystem {
public:
    static constexpr int Order = InputSystem::Order - 100;

    explicit ScriptRunner(Script script);
    // Null, after logging the "FILE:LINE: ..." line, when the file cannot be read or has a bad
    // step.
    static std::unique_ptr<ScriptRunner> fromFile(const std::string& path);

    int order() const override { return Order; }
    void beginFrame() override;
    void endFrame() override;

    bool finished() const { return finished_; }
    int exitCode() const { return exitCode_; }

    // Pushes a picture file to the camera source; false when it cannot be used.
    using CameraHook = std::function<bool(const std::string& imagePath)>;
    // Writes the frame just rendered as a PNG; false when it cannot.
    using ScreenshotHook = std::function<bool(const std::string& pngPath)>;
    // Where an object is on the screen (pixels, origin bottom-left); false when it is not there.
    using ScreenPointHook = std::function<bool(const std::string& objectName, Vec2& screen)>;
    // Process-wide: the modules that can serve them install them once.
    static void setCameraHook(CameraHook hook);
    static void setScreenPointHook(ScreenPointHook hook);
    static void setScreenshotHook(ScreenshotHook hook);

private:
    enum class Progress { More, Done, NoFrame };
    Progress runFrame(const ScriptStep& step, int frameInStep);
    void fail(const ScriptStep& step, const std::string& what);
    void finish(int code);

    Script script_;
    size_t next_ = 0; // the step running or to run
    int frameInStep_ = 0;
    double waited_ = 0;
    const ScriptStep* pendingScreenshot_ = nullptr;
    bool ended_ = false; // no step left; quit at the end of this frame
    bool finished_ = false;
    int exitCode_ = 0;
};

} // namespace bv
