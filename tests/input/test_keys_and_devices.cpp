// Keys, wheel, acceleration, and SDL's events turned into the frame's input.

#include <SDL.h>

#include <cstring>

#include "tests/input/InputFixture.h"

using bv::Input;
using bv::TouchPhase;
using bv::Vec2;
using bv::Vec3;

namespace bvtest {
namespace {

class Keys : public InputFixture {};

TEST_F(Keys, PressIsDownInOneFrameAndUpInTheNext) {
    // An injected press is queued: the next frame shows the key down and the one after shows it
    // released.
    Input::injectKeyPress("Escape");
    frame();
    EXPECT_TRUE(Input::getKeyDown("Escape"));
    EXPECT_TRUE(Input::getKey("escape"));
    EXPECT_FALSE(Input::getKeyUp("Escape"));
    frame();
    EXPECT_FALSE(Input::getKeyDown("Escape"));
    EXPECT_FALSE(Input::getKey("Escape"));
    EXPECT_TRUE(Input::getKeyUp("Escape"));
    frame();
    EXPECT_FALSE(Input::getKeyUp("Escape"));
}

TEST_F(Keys, PhoneBackKeyIsEscape) {
    input->state().keyDown("AC Back");
    frame();
    EXPECT_TRUE(Input::getKeyDown("Escape"));
}

TEST_F(Keys, TwoPressesQueuedTogetherTakeFourFrames) {
    Input::injectKeyPress("A");
    Input::injectKeyPress("A");
    // Each press needs one frame down and one up, so two presses use frames 1 to 4, and the fifth
    // shows that nothing is left over.
    int ups = 0, downs = 0;
    for (int i = 0; i < 5; ++i) {
        frame();
        ups += Input::getKeyUp("a");
        downs += Input::getKeyDown("a");
        EXPECT_FALSE(Input::getKeyUp("a") && Input::getKeyDown("a"));
    }
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 2);
}

TEST_F(Keys, KnownKeyNames) {
    for (const char* name : {"Escape", "escape", "Space", "Page Down", "A", "7", "Return"})
        EXPECT_TRUE(Input::isKnownKeyName(name)) << name;
    for (const char* name : {"", "Escpe", "Enterr"})
        EXPECT_FALSE(Input::isKnownKeyName(name)) << name;
}

TEST_F(Keys, ScrollWheelLastsOneFrame) {
    // Scrolls queued before the same frame add up, 0.1 + 0.1 = 0.2, and the axis is back at 0 a
    // frame later.
    Input::injectScroll(0.1f);
    Input::injectScroll(0.1f);
    frame();
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse ScrollWheel"), 0.2f);
    frame();
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse ScrollWheel"), 0.0f);
    EXPECT_FLOAT_EQ(Input::getAxis("Jump"), 0.0f);
    EXPECT_TRUE(log.contains("Unknown input axis \"Jump\" reads 0"));
}

TEST_F(Keys, AccelerationLiesFaceUpUntilTiltedByKeyOrScript) {
    // A script's value wins over a held key, the key over the device, and FaceUp is read when
    // there is none of them. Device and script values show at once, while a key counts from the
    // next frame. Once the override is cleared and Page Down released, the device's value is back.
    EXPECT_EQ(Input::acceleration(), bv::InputState::FaceUp);
    input->state().setDeviceAcceleration({0, -1, 0});
    EXPECT_EQ(Input::acceleration(), (Vec3{0, -1, 0}));
    Input::injectKeyDown("Page Down");
    frame();
    EXPECT_EQ(Input::acceleration(), (Vec3{0, 0, 1}));
    Input::setAcceleration({0, 0, -0.25f});
    EXPECT_EQ(Input::acceleration(), (Vec3{0, 0, -0.25f}));
    Input::clearAcceleration();
    Input::injectKeyUp("Page Down");
    frame();
    EXPECT_EQ(Input::acceleration(), (Vec3{0, -1, 0}));
}

TEST(InputWithoutSystem, ReadsNothingAndDropsInjection) {
    bv::LogCapture log;
    bv::Engine engine;
    Input::injectTouchDown(0, {1, 1});
    engine.step();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::getKeyUp("Escape"));
    EXPECT_EQ(Input::acceleration(), bv::InputState::FaceUp);
    EXPECT_TRUE(log.contains("Injected input dropped: no input system is running"));
}

// SDL's own event queue, without a window: touches, wheel, keys, drops and quit.
class SdlEvents : public ::testing::Test {
protected:
    SdlEvents() {
        // With devices on, the system takes SDL's events; the 400 x 200 screen is what finger
        // positions are scaled by.
        input = engine.addSubsystem(std::make_unique<bv::InputSystem>(
            bv::InputConfig{.devices = true, .screenWidth = 400, .screenHeight = 200}));
    }
    // SDL_PushEvent copies the event, so a local one will do, and returns 1 when it was queued. A
    // failed ASSERT leaves only push, not the test that called it.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }

    bv::LogCapture log;
    bv::Engine engine;
    bv::InputSystem* input = nullptr;
};

TEST_F(SdlEvents, FingersAreScaledToTheScreenWithTheOriginBottomLeft) {
    // Pushed events need SDL's event subsystem, so where it did not start the test is skipped
    // rather than failed.
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        GTEST_SKIP() << "no SDL events here";
    push(finger(SDL_FINGERDOWN, 77, 0.25f, 0.25f));
    engine.step();
    ASSERT_EQ(Input::touchCount(), 1);
    // SDL's finger coordinates run from 0 to 1 with y downwards: x = 0.25 * 400 = 100 and y = (1 -
    // 0.25) * 200 = 150. SDL's id 77 becomes finger 0.
    EXPECT_EQ(Input::getTouch(0).position, (Vec2{100, 150}));
    EXPECT_EQ(Input::getTouch(0).fingerId, 0);
    push(finger(SDL_FINGERMOTION, 77, 0.5f, 0.25f));
    engine.step();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::getTouch(0).deltaPosition, (Vec2{100, 0}));
    push(finger(SDL_FINGERUP, 77, 0.5f, 0.25f));
    engine.step();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
}

TEST_F(SdlEvents, MouseSynthesisedFromTouchIsNotASecondFinger) {
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        GTEST_SKIP() << "no SDL events here";
    push(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    SDL_Event m{};
    m.type = SDL_MOUSEBUTTONDOWN;
    // SDL puts this id on mouse events it makes from touches. Taking the click as well would turn
    // one finger into two touches.
    m.button.which = SDL_TOUCH_MOUSEID;
    m.button.button = SDL_BUTTON_LEFT;
    push(m);
    engine.step();
    EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(SdlEvents, KeysWheelDropsAndQuit) {
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        GTEST_SKIP() << "no SDL events here";
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_ESCAPE;
    k.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    push(k);
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.y = 2;
    // Two notches read as 0.2 below, so one notch is worth 0.1 on the axis.
    w.wheel.preciseY = 2;
    push(w);
    SDL_Event d{};
    d.type = SDL_DROPFILE;
    // Whoever takes a drop event from SDL has to release the name with SDL_free, so it must come
    // from SDL's allocator and cannot be a literal.
    d.drop.file = SDL_strdup("/tmp/page.png");
    push(d);
    engine.step();
    EXPECT_TRUE(Input::getKeyDown("Escape"));
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse ScrollWheel"), 0.2f);
    ASSERT_EQ(Input::droppedFiles().size(), 1u);
    EXPECT_EQ(Input::droppedFiles()[0], "/tmp/page.png");
    EXPECT_FALSE(engine.quitRequested());

    // Sent in a later frame, which also shows that the list of dropped files lasts only one.
    SDL_Event q{};
    q.type = SDL_QUIT;
    push(q);
    engine.step();
    EXPECT_TRUE(Input::droppedFiles().empty());
    EXPECT_TRUE(engine.quitRequested());
}

} // namespace
} // namespace bvtest
