#pragma once
// Game time of the running engine. Logic reads time only from here, never from the wall clock.

namespace bv {

class Time {
public:
    static float deltaTime(); // scaled frame time, seconds
    static float unscaledDeltaTime();
    static double time();          // scaled time since start, seconds
    static float fixedDeltaTime(); // 0.02 s
    static long long frameCount();
    static float timeScale();
    static void setTimeScale(float scale);
    static bool inFixedStep(); // true while fixedUpdate handlers run
};

} // namespace bv
