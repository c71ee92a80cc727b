#pragma once
// The input of one frame, built from a queue of raw events (device or injected).
//
// Events are queued at any time and applied, in order, by beginFrame() at the start of the next
// frame. So that no press is lost and every phase is seen by the frame's readers, each finger,
// each key and the mouse buttons change state at most once per frame: a press and its release
// queued for the same frame show as Began (down) in that frame and Ended (up) in the next. The
// later events of a deferred finger or key wait with it, in order.
//
// The mouse acts as a touch (unless switched off): while the left or right button is held a
// finger follows the mouse; while the right button is held a second finger sits at the mouse's
// mirror image about the screen centre, so dragging with the right button pinches.
//
// Acceleration is in units of gravity along the device axes (x right, y up the screen, z out of
// the back): a device lying face up on a table reads (0, 0, -1), face down (0, 0, 1).

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Touch.h"

namespace bv {

enum class PointerSource { Injected, Device, Mouse, MouseMirror };

// Names one finger across its events.
struct PointerKey {
    PointerSource source = PointerSource::Injected;
    long long id = 0;
    bool operator==(const PointerKey&) const = default;
};

class InputState {
public:
    static constexpr float ScrollPerNotch = 0.1f; // axis value of one wheel notch
    static constexpr Vec3 FaceUp{0, 0, -1};

    // --- raw events, applied by the next beginFrame ---
    void pointerDown(PointerKey key, Vec2 position);
    void pointerMove(PointerKey key, Vec2 position);
    void pointerUp(PointerKey key);
    void pointerUp(PointerKey key, Vec2 position);
    // Focus lost: every finger Canceled, every key and mouse button released.
    void cancelAll();
    void keyDown(std::string_view name);
    void keyUp(std::string_view name);
    void mouseMove(Vec2 position);
    void mouseButton(int button, bool down); // 0 left, 1 right, 2 middle
    void scroll(float amount);               // axis units (ScrollPerNotch per notch)
    void dropFile(std::string path);

    // --- settings, taking effect at once ---
    // Overrides the device's reading until cleared.
    void setAcceleration(Vec3 g) { accelerationOverride_ = g; }
    void clearAccelerationOverride() { accelerationOverride_.reset(); }
    void setDeviceAcceleration(Vec3 g) { deviceAcceleration_ = g; }
    void setScreenSize(int width, int height);
    void setMouseAsTouch(bool on) { mouseAsTouch_ = on; }

    // Applies the queued events; once per frame, before anything reads the state.
    void beginFrame();

    // --- the frame's state ---
    const std::vector<Touch>& touches() const { return touches_; }
    // Any finger down (not released this frame) or the left mouse button held.
    bool primaryPointerHeld() const;
    Vec2 mousePosition() const { return mousePosition_; }
    bool mouseButton(int button) const;
    bool mouseButtonDown(int button) const;
    bool mouseButtonUp(int button) const;
    float scrollWheel() const { return scroll_; }
    // Key names compare without case, spaces or underscores ("Page Down" is "PageDown");
    // "Escape" is also the back key of a phone.
    bool key(std::string_view name) const;
    bool keyDown(std::string_view name) const;
    bool keyUp(std::string_view name) const;
    // Override, else "Page Down" held (screen down), else the device, else face up.
    Vec3 acceleration() const;
    // A real accelerometer has reported at least once.
    bool hasDeviceAcceleration() const { return deviceAcceleration_.has_value(); }
    const std::vector<std::string>& droppedFiles() const { return dropped_; }
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }

    // Lower case without spaces and underscores; the back key's aliases fold into "escape".
    static std::string normalizeKeyName(std::string_view name);

private:
    enum class Kind {
        Down,
        Move,
        Up,
        Cancel,
        KeyDown,
        KeyUp,
        MouseMove,
        MouseButton,
        Scroll,
        Drop
    };
    struct Event {
        Kind kind = Kind::Move;
        PointerKey pointer{};
        Vec2 position{};
        bool hasPosition = false;
        bool canceled = false;
        int button = 0;
        bool down = false;
        float amount = 0;
        std::string text; // key name or file path
    };
    struct Pointer {
        PointerKey key;
        int fingerId = 0;
        Vec2 position, previous;
        bool began = false, ended = false, canceled = false;
    };

    static Event event(Kind k) {
        Event e;
        e.kind = k;
        return e;
    }
    void push(Event e) { queue_.push_back(std::move(e)); }
    void pushPointer(Kind kind, PointerKey key, Vec2 position);
    Pointer* findActive(const PointerKey& key);
    bool endedThisFrame(const PointerKey& key) const;
    std::string channelOf(const Event& e) const;
    std::vector<std::string> changesOf(const Event& e);
    void apply(const Event& e);
    void startPointer(const PointerKey& key, Vec2 position);
    void endPointer(Pointer& p, bool canceled);
    std::vector<Event> expandCancel();
    void syncMousePointers();
    Vec2 mirrored(Vec2 p) const;
    int freeFingerId() const;
    void buildTouches();

    std::deque<Event> queue_;
    std::vector<Pointer> pointers_;
    std::vector<Touch> touches_;
    std::set<std::string> keysHeld_, keysDown_, keysUp_;
    bool buttons_[3] = {false, false, false};
    bool buttonsDown_[3] = {false, false, false};
    bool buttonsUp_[3] = {false, false, false};
    Vec2 mousePosition_;
    float scroll_ = 0;
    std::vector<std::string> dropped_;
    std::optional<Vec3> accelerationOverride_, deviceAcceleration_;
    int screenWidth_ = 1280, screenHeight_ = 720;
    bool mouseAsTouch_ = true;
};

} // namespace bv
