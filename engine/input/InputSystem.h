#pragma once
// The input subsystem: first in every frame. In beginFrame it polls SDL's events (the only place
// that does), turns them into the frame's InputState, and reads the accelerometer when the
// device has one. SDL_QUIT asks the engine to quit; dropped files are listed for one frame.
// Without SDL's event subsystem (headless runs, tests) only injected input arrives.
//
// Screen pixels have their origin at the bottom-left. Touch positions are SDL's normalised
// coordinates times the screen size; mouse positions are window coordinates scaled to the screen
// size, so a high-density drawable still gets pixel positions.

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/input/InputState.h"

union SDL_Event;

namespace bv {

struct InputConfig {
    bool devices = false; // open SDL's event and sensor subsystems (windowed runs)
    int screenWidth = 1280, screenHeight = 720; // used when no size source answers
};

class InputSystem : public Subsystem {
public:
    static constexpr int Order = -1000;

    explicit InputSystem(InputConfig config = {});
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    int order() const override { return Order; }
    void beginFrame() override;

    InputState& state() { return state_; }
    const InputState& state() const { return state_; }

    // The renderer's drawable size; asked every frame. Returns false when it has none yet.
    using SizeSource = std::function<bool(int& width, int& height)>;
    void setScreenSizeSource(SizeSource source) { sizeSource_ = std::move(source); }
    void setScreenSize(int width, int height);

    // Every polled event is also passed to the listeners (window resizes, text entry...).
    using EventListener = std::function<void(const SDL_Event&)>;
    int addEventListener(EventListener listener);
    void removeEventListener(int id);

private:
    void updateScreenSize();
    void pump();
    void translate(const SDL_Event& e);
    Vec2 windowToPixels(unsigned windowId, float x, float y) const;
    void readSensor();

    InputConfig config_;
    InputState state_;
    SizeSource sizeSource_;
    std::vector<std::pair<int, EventListener>> listeners_;
    int nextListener_ = 1;
    void* sensor_ = nullptr; // SDL_Sensor*, kept out of this header
    bool ownsEvents_ = false, ownsSensor_ = false;
};

} // namespace bv
