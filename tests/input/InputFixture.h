/*
 * Lets a test queue input by code and see it take effect one frame() at a time, with real devices
 * left out whatever the config says.
 */
#pragma once
// An engine with only the input subsystem, stepped frame by frame.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"

namespace bvtest {

class InputFixture : public ::testing::Test {
protected:
    explicit InputFixture(bv::InputConfig config = {.screenWidth = 200, .screenHeight = 100}) {
        config.devices = false;
        input = engine.addSubsystem(std::make_unique<bv::InputSystem>(config));
    }
    void frame() { engine.step(); }

    // Declared before engine, so the capture starts before the engine exists and ends after it.
    bv::LogCapture log;
    bv::Engine engine;
    bv::InputSystem* input = nullptr;
};

inline float fingerSpread(const bv::Touch& a, const bv::Touch& b) {
    return (b.position - a.position).length();
}

// Taking deltaPosition away gives where each finger was a frame ago.
inline float spreadBefore(const bv::Touch& a, const bv::Touch& b) {
    return ((b.position - b.deltaPosition) - (a.position - a.deltaPosition)).length();
}

} // namespace bvtest
