/*
 * Polls SDL once a frame and turns its events and accelerometer readings into calls on one
 * InputState. beginFrame fixes the order: the screen size comes first because translate scales
 * positions by it, then pump drains the event queue, then the sensor is read, and
 * state_.beginFrame runs last, once that input has been handed over. pump gives each event to
 * translate before the registered listeners see it. The constructor opens SDL's event and sensor
 * subsystems only when config_.devices is set, and the destructor gives back just what was opened.
 */
#include "engine/input/InputSystem.h"

#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace bv {

namespace {
// The order here is left, right, middle, while SDL numbers middle before right, so its values
// cannot be used directly. Other buttons give -1, which translate drops.
int buttonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

const char* keyName(const SDL_Keysym& k) {
    const char* name = SDL_GetKeyName(k.sym);
    // SDL returns an empty string, not null, for a key without a name, so both are tested before
    // falling back to the physical key's name.
    if (!name || !*name)
        name = SDL_GetScancodeName(k.scancode);
    return name;
}
} // namespace

InputSystem::InputSystem(InputConfig config) : config_(config) {
    state_.setScreenSize(config_.screenWidth, config_.screenHeight);
    if (!config_.devices)
        return;
    // SDL counts subsystem initialisations, so each success is remembered in its own flag and
    // matched by one quit in the destructor. A failure leaves the object usable, with no device
    // events from this call.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) {
        ownsEvents_ = true;
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    } else {
        Log::info(std::string("Input events are not available: ") + SDL_GetError());
    }
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
        ownsSensor_ = true;
        // Takes the first accelerometer that opens; one that fails to open leaves sensor_ null and
        // the search goes on.
        for (int i = 0; i < SDL_NumSensors(); ++i) {
            if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL)
                continue;
            sensor_ = SDL_SensorOpen(i);
            if (sensor_)
                break;
        }
    }
}

InputSystem::~InputSystem() {
    // The sensor has to be closed while its subsystem is still up, so this comes before
    // SDL_QuitSubSystem.
    if (sensor_)
        SDL_SensorClose(static_cast<SDL_Sensor*>(sensor_));
    if (ownsSensor_)
        SDL_QuitSubSystem(SDL_INIT_SENSOR);
    if (ownsEvents_)
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void InputSystem::setScreenSize(int width, int height) {
    // The size is kept in config_ too, because updateScreenSize sets state_ again every frame and
    // falls back to these values.
    config_.screenWidth = width;
    config_.screenHeight = height;
    state_.setScreenSize(width, height);
}

int InputSystem::addEventListener(EventListener listener) {
    // Ids start at 1 and are not reused after a removal, so an old id cannot remove a newer
    // listener.
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void InputSystem::removeEventListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void InputSystem::beginFrame() {
    updateScreenSize();
    pump();
    readSensor();
    state_.beginFrame();
}

void InputSystem::updateScreenSize() {
    int w = 0, h = 0;
    // A source that answers true with a zero width or height is treated like one without an
    // answer.
    if (sizeSource_ && sizeSource_(w, h) && w > 0 && h > 0)
        state_.setScreenSize(w, h);
    else
        state_.setScreenSize(config_.screenWidth, config_.screenHeight);
}

void InputSystem::pump() {
    // Asks SDL rather than ownsEvents_, so events are also polled when other code initialised the
    // subsystem.
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        translate(e);
        // Working on a copy also means that a listener added during this event first sees the next
        // one, and one removed by another listener still gets this one.
        auto listeners = listeners_; // a listener may remove itself
        for (auto& entry : listeners) {
            auto& listener = entry.second; // a lambda may not capture a structured binding (C++20)
            Engine::guarded("input listener", [&] { listener(e); });
        }
        // SDL2 leaves the dropped string for the application to free. It is freed after the
        // listeners ran, so a listener that wants the text later must copy it.
        if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT)
            SDL_free(e.drop.file);
    }
}

// Scales window coordinates to screen pixels and flips y. With an 800x600 window and a 1600x1200
// screen, (100, 50) becomes (200, 1200 - 100) = (200, 1100). An unknown window id or an empty
// window keeps the scale at 1.
Vec2 InputSystem::windowToPixels(unsigned windowId, float x, float y) const {
    float w = static_cast<float>(state_.screenWidth()),
          h = static_cast<float>(state_.screenHeight());
    float sx = 1, sy = 1;
    if (SDL_Window* win = SDL_GetWindowFromID(windowId)) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(win, &ww, &wh);
        if (ww > 0 && wh > 0) {
            sx = w / static_cast<float>(ww);
            sy = h / static_cast<float>(wh);
        }
    }
    return {x * sx, h - y * sy};
}

void InputSystem::translate(const SDL_Event& e) {
    float w = static_cast<float>(state_.screenWidth()),
          h = static_cast<float>(state_.screenHeight());
    switch (e.type) {
    case SDL_QUIT:
        if (Engine* engine = Engine::tryCurrent())
            engine->quit();
        break;
    case SDL_DROPFILE:
        if (e.drop.file)
            state_.dropFile(e.drop.file);
        break;
    case SDL_KEYDOWN:
        // Repeats from a held key are skipped, so holding it counts as one press.
        if (!e.key.repeat)
            state_.keyDown(keyName(e.key.keysym));
        break;
    case SDL_KEYUP:
        state_.keyUp(keyName(e.key.keysym));
        break;
    case SDL_MOUSEMOTION:
        // SDL can also report touches as mouse events under this id; they are ignored because the
        // finger events below already carry them.
        if (e.motion.which != SDL_TOUCH_MOUSEID)
            state_.mouseMove(windowToPixels(e.motion.windowID, static_cast<float>(e.motion.x),
                                            static_cast<float>(e.motion.y)));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int b = buttonIndex(e.button.button);
        if (e.button.which == SDL_TOUCH_MOUSEID || b < 0)
            break;
        // The position is updated before the button, so a click lands where it happened even if no
        // motion event preceded it.
        state_.mouseMove(windowToPixels(e.button.windowID, static_cast<float>(e.button.x),
                                        static_cast<float>(e.button.y)));
        state_.mouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    case SDL_MOUSEWHEEL:
        if (e.wheel.which != SDL_TOUCH_MOUSEID) {
            float notches = e.wheel.preciseY;
            // A flipped wheel reports the opposite sign, so -1 becomes +1 here and both modes
            // scroll alike.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                notches = -notches;
            state_.scroll(notches * InputState::ScrollPerNotch);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID)
            break; // the mouse is a touch already
        // finger ids are per touch device; fold the device in so two devices never collide
        PointerKey key{PointerSource::Device, static_cast<long long>(e.tfinger.fingerId) * 31 +
                                                  static_cast<long long>(e.tfinger.touchId)};
        // SDL's finger y runs from 0 at the top to 1 at the bottom: y = 0.25 on a 720-pixel-high
        // screen gives 0.75 * 720 = 540.
        Vec2 p{e.tfinger.x * w, (1.0f - e.tfinger.y) * h};
        if (e.type == SDL_FINGERDOWN)
            state_.pointerDown(key, p);
        else if (e.type == SDL_FINGERMOTION)
            state_.pointerMove(key, p);
        else
            state_.pointerUp(key, p);
        break;
    }
    case SDL_WINDOWEVENT:
        // The releases of held keys and buttons may go to another window after this, so everything
        // held is cancelled now.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            state_.cancelAll();
        break;
    default:
        break;
    }
}

void InputSystem::readSensor() {
    if (!sensor_)
        return;
    float v[3];
    if (SDL_SensorGetData(static_cast<SDL_Sensor*>(sensor_), v, 3) != 0)
        return;
    // SDL reports the reaction to gravity in m/s² (+z toward the viewer when lying face up);
    // we report gravity itself in g, so face up reads z = -1
    state_.setDeviceAcceleration(
        {-v[0] / SDL_STANDARD_GRAVITY, -v[1] / SDL_STANDARD_GRAVITY, -v[2] / SDL_STANDARD_GRAVITY});
}

} // namespace bv
