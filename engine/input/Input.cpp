/*
 * Answers input queries from the running engine's InputState and passes injected input to it. Both
 * directions look up the InputSystem through system() on each call. Queries go through reading(),
 * which falls back to an idle state, while injections go through injecting(), which yields null so
 * that the input is dropped. Injected touches, keys, mouse events and scrolling stay queued until
 * InputState::beginFrame() applies them, so a query made straight after an injection still sees
 * the old state.
 */
#include "engine/input/Input.h"

#include <SDL.h>

#include <cassert>
#include <mutex>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"

namespace bv {

namespace {
// Static, so the references that touches() and droppedFiles() return stay valid without an engine.
// Nothing is ever queued into it, so it keeps its defaults, such as a 1280 by 720 screen.
const InputState& idleState() {
    static const InputState idle;
    return idle;
}

const InputState& reading() {
    InputSystem* s = Input::system();
    return s ? s->state() : idleState();
}

// Null (and one line per run) when nothing can take the injected input.
InputState* injecting() {
    if (InputSystem* s = Input::system())
        return &s->state();
    static std::once_flag once;
    // Once per process: an engine that starts and stops later does not bring the message back.
    std::call_once(once, [] { Log::info("Injected input dropped: no input system is running"); });
    return nullptr;
}

// The Injected source keeps finger 0 here apart from a device finger with id 0.
PointerKey fingerKey(int finger) {
    return {PointerSource::Injected, finger};
}
} // namespace

InputSystem* Input::system() {
    Engine* e = Engine::tryCurrent();
    return e ? e->subsystem<InputSystem>() : nullptr;
}

int Input::touchCount() {
    return static_cast<int>(reading().touches().size());
}

Touch Input::getTouch(int index) {
    const auto& t = reading().touches();
    // The index is a place in this frame's list, not a fingerId. With two touches, index 2 stops a
    // build with asserts on; otherwise it gives a default Touch.
    assert(index >= 0 && index < static_cast<int>(t.size()) && "touch index out of range");
    if (index < 0 || index >= static_cast<int>(t.size()))
        return {};
    return t[static_cast<size_t>(index)];
}

// The list is rebuilt by each beginFrame(), so copy what must outlive the frame.
const std::vector<Touch>& Input::touches() {
    return reading().touches();
}
bool Input::primaryPointerHeld() {
    return reading().primaryPointerHeld();
}
Vec2 Input::mousePosition() {
    return reading().mousePosition();
}
bool Input::getMouseButton(int b) {
    return reading().mouseButton(b);
}
bool Input::getMouseButtonDown(int b) {
    return reading().mouseButtonDown(b);
}
bool Input::getMouseButtonUp(int b) {
    return reading().mouseButtonUp(b);
}

float Input::getAxis(std::string_view name) {
    // Axis names must match exactly, case included, unlike key names.
    if (name == "Mouse ScrollWheel")
        return reading().scrollWheel();
    static std::set<std::string, std::less<>> reported;
    if (!reported.contains(name)) {
        reported.emplace(name);
        Log::info("Unknown input axis \"" + std::string(name) + "\" reads 0");
    }
    return 0;
}

bool Input::getKey(std::string_view n) {
    return reading().key(n);
}
bool Input::getKeyDown(std::string_view n) {
    return reading().keyDown(n);
}
bool Input::getKeyUp(std::string_view n) {
    return reading().keyUp(n);
}

bool Input::isKnownKeyName(std::string_view name) {
    if (name.empty())
        return false;
    // A single character is accepted without asking SDL if it is above space (32): "a" is 97 and
    // passes, a tab is 9 and fails. The cast keeps bytes from 128 up from turning negative.
    if (name.size() == 1)
        return static_cast<unsigned char>(name[0]) > ' ';
    static const std::set<std::string, std::less<>> known = [] {
        std::set<std::string, std::less<>> names{"escape"};
        for (int i = 0; i < SDL_NUM_SCANCODES; ++i) {
            const char* n = SDL_GetScancodeName(static_cast<SDL_Scancode>(i));
            // SDL gives an empty name for scancodes it has no name for.
            if (n && *n)
                names.insert(InputState::normalizeKeyName(n));
        }
        return names;
    }();
    return known.contains(InputState::normalizeKeyName(name));
}

Vec3 Input::acceleration() {
    return reading().acceleration();
}
// An injected acceleration does not count; only a device reading makes this true.
bool Input::hasAccelerometer() {
    return reading().hasDeviceAcceleration();
}
int Input::screenWidth() {
    return reading().screenWidth();
}
int Input::screenHeight() {
    return reading().screenHeight();
}
const std::vector<std::string>& Input::droppedFiles() {
    return reading().droppedFiles();
}

void Input::injectTouchDown(int finger, Vec2 position) {
    if (auto* s = injecting())
        s->pointerDown(fingerKey(finger), position);
}
void Input::injectTouchMove(int finger, Vec2 position) {
    if (auto* s = injecting())
        s->pointerMove(fingerKey(finger), position);
}
void Input::injectTouchUp(int finger) {
    if (auto* s = injecting())
        s->pointerUp(fingerKey(finger));
}
void Input::injectScroll(float amount) {
    if (auto* s = injecting())
        s->scroll(amount);
}
// If the key is already held, the press changes nothing and the release alone takes effect.
void Input::injectKeyPress(std::string_view name) {
    if (auto* s = injecting()) {
        s->keyDown(name);
        s->keyUp(name);
    }
}
void Input::injectKeyDown(std::string_view name) {
    if (auto* s = injecting())
        s->keyDown(name);
}
void Input::injectKeyUp(std::string_view name) {
    if (auto* s = injecting())
        s->keyUp(name);
}
void Input::injectMouseMove(Vec2 position) {
    if (auto* s = injecting())
        s->mouseMove(position);
}
void Input::injectMouseButton(int button, bool down) {
    if (auto* s = injecting())
        s->mouseButton(button, down);
}
// Takes effect at once instead of being queued, so reads later in the same frame already see it.
void Input::setAcceleration(Vec3 g) {
    if (auto* s = injecting())
        s->setAcceleration(g);
}
void Input::clearAcceleration() {
    if (auto* s = injecting())
        s->clearAccelerationOverride();
}

} // namespace bv
