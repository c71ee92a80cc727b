/*
 * Describes a routine as the move-only owner of a coroutine frame, together with the values it can
 * co_await. The promise's await_transform turns each awaited value into an awaiter, and one that
 * is not ready registers the routine with the scheduler through promise.state. That pointer is
 * null until RoutineScheduler::start sets it, so a routine has to be run through start and not by
 * resuming its handle.
 */
#pragma once
// Resumable routines: C++20 coroutines started by a component and resumed by the frame loop.
//
//   Routine Blink() { for (;;) { co_await WaitSeconds{0.5f}; toggle(); } }
//   startRoutine(Blink());
//
// A routine runs at once up to its first wait. It is stopped when its component's object is
// deactivated or destroyed. An exception escaping a routine is logged and ends that routine only.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

namespace bv {

class AsyncOperation;
class Component;
struct RoutineState;

using RoutineId = unsigned long long;

struct WaitSeconds {
    float seconds;
};
struct NextFrame {};
struct EndOfFrame {};
struct WaitUntil {
    std::function<bool()> predicate;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    // The source is emptied so that only one Routine destroys the frame.
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(handle_); }
    // Hands the frame to the caller, who must destroy it; the destructor then finds nothing to do.
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

    struct TimeAwaiter;
    struct FrameAwaiter;
    struct EndOfFrameAwaiter;
    struct UntilAwaiter;
    struct AsyncAwaiter;
    struct NestedAwaiter;

    // Because await_transform is declared here, co_await accepts just what its overloads take;
    // other awaitables do not compile.
    struct promise_type {
        RoutineState* state = nullptr;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        // The body does not begin until the first resume, which leaves start time to set state.
        std::suspend_always initial_suspend() noexcept { return {}; }
        // Staying suspended at the end keeps the frame alive, so the scheduler can still ask
        // done() and read error before it destroys the frame.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        TimeAwaiter await_transform(WaitSeconds w);
        FrameAwaiter await_transform(NextFrame);
        EndOfFrameAwaiter await_transform(EndOfFrame);
        UntilAwaiter await_transform(WaitUntil w);
        AsyncAwaiter await_transform(std::shared_ptr<AsyncOperation> op);
        NestedAwaiter await_transform(Routine&& nested);
    };

    struct TimeAwaiter {
        float seconds;
        // Suspends even for 0 seconds.
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h);
        void await_resume() const noexcept {}
    };
    struct FrameAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h);
        void await_resume() const noexcept {}
    };
    struct EndOfFrameAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h);
        void await_resume() const noexcept {}
    };
    struct UntilAwaiter {
        std::function<bool()> predicate;
        // A predicate that already holds lets the routine go on without a wait; an empty one
        // suspends and counts as true at a later check.
        bool await_ready() const { return predicate && predicate(); }
        void await_suspend(Handle h);
        void await_resume() const noexcept {}
    };
    struct AsyncAwaiter {
        std::shared_ptr<AsyncOperation> op;
        bool await_ready() const;
        void await_suspend(Handle h);
        void await_resume() const noexcept {}
    };

private:
    Handle handle_;
};

// Defined after Routine because it holds one by value, which needs the complete type.
struct Routine::NestedAwaiter {
    Routine nested;
    bool await_ready() const noexcept { return !nested.valid(); }
    bool await_suspend(Handle h);
    void await_resume() const noexcept {}
};

} // namespace bv
