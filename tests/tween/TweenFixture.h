#pragma once
// An engine with a scene and a fixed frame time, and a component whose operations record calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/TweenTypes.h"

namespace bvtest {

class CallRecorder : public bv::Component {
public:
    std::vector<std::string> calls;
    void done() { calls.push_back("done"); }
    void doneWith(int n) { calls.push_back("done " + std::to_string(n)); }
};

inline void expectNear(bv::Vec3 a, bv::Vec3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class TweenFixture : public ::testing::Test {
protected:
    static constexpr float Frame = 1.0f / 16; // exact in binary, so periods end on a frame

    TweenFixture() : engine(bv::EngineConfig{.fixedFrameTime = true, .frameTime = Frame}) {
        bv::registerTweenTypes();
        bv::TypeRegistry::instance()
            .add<CallRecorder>("CallRecorder")
            .op("Done", &CallRecorder::done)
            .op("DoneWith", &CallRecorder::doneWith);
        engine.scenes().createScene("tween test");
    }

    void seconds(float s) {
        int frames = static_cast<int>(s / Frame + 0.5f);
        for (int i = 0; i < frames; ++i)
            engine.step();
    }

    bv::LogCapture log;
    bv::Engine engine;
};

} // namespace bvtest
