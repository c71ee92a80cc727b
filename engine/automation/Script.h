#pragma once
// A list of automation steps read from a plain text file, one step per line; "#" starts a
// comment, blank lines are skipped. Positions are pixels with the origin at the bottom-left.
//
//   tap X Y                               finger 0 down, up in the next frame (2 frames)
//   tapon NAME                            the same where the object NAME (a name or path, as
//                                         GameObject::find takes it) is on the screen now
//   drag X1 Y1 X2 Y2 FRAMES               finger 0 down at 1, FRAMES moves to 2, up (FRAMES + 2)
//   pinch X Y FROM_DISTANCE TO_DISTANCE FRAMES
//                                         fingers 0 and 1 side by side about (X, Y), their
//                                         distance going from FROM to TO (FRAMES + 2 frames)
//   down FINGER X Y | move FINGER X Y | up FINGER
//   scroll AMOUNT                         wheel axis ("Mouse ScrollWheel"), 0.1 per notch
//   key NAME                              down, then up in the next frame (2 frames)
//   tilt Z                                accelerometer z in g (-1 face up, 1 face down)
//   wait SECONDS                          frames until that much unscaled frame time passed
//   frames N                              N frames
//   camera IMAGE                          pushes a picture to the camera source
//   screenshot PATH                       the picture rendered in this step's frame, as PNG
//   prefs PATH                            every preference as one JSON object
//   log TEXT                              one log line
//   quit                                  ends the run with success
// Every other step takes one frame; "wait 0" and "frames 0" take none. Relative paths are
// relative to the working directory.
// The whole file is checked before anything runs; the first bad line is reported as
// "FILE:LINE: what is wrong".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bv {

enum class StepKind {
    Tap,
    TapOn,
    Drag,
    Pinch,
    Down,
    Move,
    Up,
    Scroll,
    Key,
    Tilt,
    Wait,
    Frames,
    Camera,
    Screenshot,
    Prefs,
    Log,
    Quit
};

struct ScriptStep {
    StepKind kind = StepKind::Quit;
    int line = 0;
    std::vector<float> numbers; // in the order of the step's syntax
    int count = 0;              // the step's whole-number count (frames), exactly as written
    std::string text;           // key name, path or log text
};

class Script {
public:
    // Null, with error set to the "FILE:LINE: ..." line, when a step cannot run.
    static std::optional<Script> parse(std::string_view text, const std::string& fileName,
                                       std::string& error);
    static std::optional<Script> load(const std::string& path, std::string& error);

    const std::string& fileName() const { return fileName_; }
    const std::vector<ScriptStep>& steps() const { return steps_; }
    // "FILE:LINE" of a step, for messages.
    std::string where(const ScriptStep& step) const;

private:
    std::string fileName_;
    std::vector<ScriptStep> steps_;
};

} // namespace bv
