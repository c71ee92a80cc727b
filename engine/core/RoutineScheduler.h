#pragma once
// Owns every running routine and resumes each at its wait point in the frame loop's order.

#include <memory>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Routine.h"

namespace bv {

enum class WaitKind { None, Time, NextFrame, EndOfFrame, Until, Async, Child };

struct RoutineState {
    RoutineId id = 0;
    Routine::Handle handle;
    Component* owner = nullptr;
    RoutineState* parent = nullptr;
    RoutineState* child = nullptr; // the nested routine this one waits for
    WaitKind wait = WaitKind::None;
    double wakeTime = 0;
    long long requestFrame = 0;
    std::function<bool()> predicate;
    std::shared_ptr<AsyncOperation> op;
    bool running = false;
    bool killed = false;
};

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine at once up to its first wait; returns 0 if it already finished.
    RoutineId start(Component* owner, Routine routine, RoutineState* parent = nullptr);
    void stop(RoutineId id);
    void stopAll(Component* owner);
    bool isRunning(RoutineId id) const { return states_.count(id) != 0; }
    size_t count() const { return states_.size(); }

    // frame phases
    void resumeTimeAndFrameWaits(double now, long long frame);
    void resumeAsyncWaits(long long frame);
    void resumeEndOfFrame(long long frame);

    // called by the awaiters
    void waitTime(RoutineState* s, double wakeTime);
    void waitFrame(RoutineState* s);
    void waitEndOfFrame(RoutineState* s);
    void waitUntil(RoutineState* s, std::function<bool()> pred);
    void waitAsync(RoutineState* s, std::shared_ptr<AsyncOperation> op);

    static RoutineScheduler& current();

private:
    void resume(RoutineState* s);
    void finish(RoutineState* s);
    void destroy(RoutineState* s);
    void resumeList(std::vector<RoutineId>& list, long long frame);

    struct TimeEntry {
        double wake;
        RoutineId id;
        bool operator>(const TimeEntry& o) const {
            return wake > o.wake || (wake == o.wake && id > o.id);
        }
    };

    std::unordered_map<RoutineId, std::unique_ptr<RoutineState>> states_;
    // each component's routines, so stopping them does not look at every routine
    std::unordered_map<Component*, std::unordered_set<RoutineId>> byOwner_;
    std::priority_queue<TimeEntry, std::vector<TimeEntry>, std::greater<>> timeWaits_;
    std::vector<RoutineId> frameWaits_, endOfFrameWaits_, untilWaits_, asyncWaits_;
    RoutineId nextId_ = 1;
    long long currentFrame_ = 0;
};

} // namespace bv
