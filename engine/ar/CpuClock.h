#pragma once
// The time this thread has run: what a one-core budget means, whatever else the machine does.
// The recognizer's own timings (RecognizerStats) are taken with it.

#include <chrono>
#include <cstdint>
#include <ctime>

namespace bv {

struct CpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<CpuClock>;
    static constexpr bool is_steady = true;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};

inline double millis(CpuClock::time_point from, CpuClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

inline double millisSince(CpuClock::time_point from) {
    return millis(from, CpuClock::now());
}

} // namespace bv
