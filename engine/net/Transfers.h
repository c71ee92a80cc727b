#pragma once
// Work for an AsyncOperation done on a thread of its own (downloads, file reads, checks).
// The worker reports into a TransferState; once per frame the main thread copies the progress
// into the operation and, when the work has ended, runs its completion and marks the operation
// done (poll(), called by the TransferSystem at the start of each frame). So an operation's
// fields are only ever touched on the main thread.
// An operation that nobody holds any more cancels its work; the worker notices at its next check.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace bv {

class AsyncOperation;

class TransferState {
public:
    void setProgress(float p) { progress_.store(p, std::memory_order_relaxed); }
    float progress() const { return progress_.load(std::memory_order_relaxed); }
    bool cancelled() const { return cancel_.load(std::memory_order_relaxed); }
    void cancel() { cancel_.store(true, std::memory_order_relaxed); }

private:
    std::atomic<float> progress_{0};
    std::atomic<bool> cancel_{false};
};

class Transfers {
public:
    // Runs on the worker: returns the error text, empty on success.
    using Work = std::function<std::string(TransferState&)>;
    // Runs on the main thread after a successful work, before the operation reports done; a
    // non-empty result turns the outcome into that error.
    using Completion = std::function<std::string(AsyncOperation&)>;

    static void start(const std::shared_ptr<AsyncOperation>& op, Work work, Completion done = {});
    // Main thread, once per frame.
    static void poll();
    // Polls until the operation is done (tools and tests without a frame loop).
    static void waitFor(const std::shared_ptr<AsyncOperation>& op);
    // Cancels every running work and waits for the threads.
    static void cancelAll();
    static size_t running();
};

} // namespace bv
