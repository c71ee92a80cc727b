#pragma once
// What components read about the user's input this frame, from the running engine's
// InputSystem. Without one every query answers "nothing pressed, no touches" and the
// acceleration of a device lying face up.
//
// Injection (automation and tests) queues raw events that the next frame's input step applies,
// in order; see InputState for how a press and its release in one frame are spread over two.
// injectKeyPress(name) is a press and a release: down in the next frame, up in the one after.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Touch.h"

namespace bv {

class InputSystem;

class Input {
public:
    static int touchCount();
    static Touch getTouch(int index); // index below touchCount()
    static const std::vector<Touch>& touches();
    // Any finger down or the left mouse button held.
    static bool primaryPointerHeld();

    static Vec2 mousePosition();            // pixels, origin bottom-left
    static bool getMouseButton(int button); // 0 left, 1 right, 2 middle
    static bool getMouseButtonDown(int button);
    static bool getMouseButtonUp(int button);

    // "Mouse ScrollWheel": this frame's wheel movement, +0.1 per notch forward. Other names: 0.
    static float getAxis(std::string_view name);

    // Key names as SDL spells them, compared without case, spaces or underscores ("Escape",
    // "Space", "A", "PageDown").
    static bool getKey(std::string_view name);
    static bool getKeyDown(std::string_view name);
    static bool getKeyUp(std::string_view name);
    static bool isKnownKeyName(std::string_view name);

    // In units of gravity; (0, 0, -1) lying face up, (0, 0, 1) face down.
    static Vec3 acceleration();
    // The device has an accelerometer that reports (false on desktops and headless runs).
    static bool hasAccelerometer();

    static int screenWidth();
    static int screenHeight();

    // Files dropped on the window in this frame.
    static const std::vector<std::string>& droppedFiles();

    // --- injection ---
    // Injected fingers keep the given number as their fingerId.
    static void injectTouchDown(int finger, Vec2 position);
    static void injectTouchMove(int finger, Vec2 position);
    static void injectTouchUp(int finger);
    static void injectScroll(float amount);
    static void injectKeyPress(std::string_view name);
    static void injectKeyDown(std::string_view name);
    static void injectKeyUp(std::string_view name);
    static void injectMouseMove(Vec2 position);
    static void injectMouseButton(int button, bool down);
    // Holds until cleared; wins over the device and the tilt key.
    static void setAcceleration(Vec3 g);
    static void clearAcceleration();

    static InputSystem* system(); // the running engine's, or null
};

} // namespace bv
