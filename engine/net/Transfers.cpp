/*
 * Keeps one list of jobs for the whole process, each with its own thread. A worker writes only to
 * its own job and sets finished last; poll takes finished jobs off the list under the lock, then
 * joins them and completes their operations outside it.
 */
#include "engine/net/Transfers.h"

#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Log.h"

namespace bv {
namespace {

struct Job {
    // Weak, so a running job does not keep an abandoned operation alive.
    std::weak_ptr<AsyncOperation> op;
    std::shared_ptr<TransferState> state = std::make_shared<TransferState>();
    Transfers::Completion done;
    std::thread thread;
    std::atomic<bool> finished{false};
    std::string error; // written by the worker before `finished`
};

struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<Job>> jobs;
    ~Registry() { stopAll(); }
    void stopAll() {
        std::vector<std::unique_ptr<Job>> all;
        {
            std::lock_guard lock(mutex);
            all.swap(jobs);
        }
        // All are cancelled before the first join, so the threads wind down side by side.
        // Completions of these jobs do not run.
        for (auto& j : all)
            j->state->cancel();
        for (auto& j : all)
            if (j->thread.joinable())
                j->thread.join();
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

void Transfers::start(const std::shared_ptr<AsyncOperation>& op, Work work, Completion done) {
    auto job = std::make_unique<Job>();
    job->op = op;
    job->done = std::move(done);
    // Stays valid when the vector grows, since only the unique_ptr moves. The thread is assigned
    // after the job is listed and outside the lock, so start belongs on the thread that polls.
    Job* raw = job.get();
    {
        std::lock_guard lock(registry().mutex);
        registry().jobs.push_back(std::move(job));
    }
    raw->thread = std::thread([raw, work = std::move(work)] {
        std::string error;
        // An exception leaving a thread's function would end the program, so it becomes the error
        // text.
        try {
            error = work(*raw->state);
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unexpected failure";
        }
        raw->error = std::move(error);
        raw->finished.store(true, std::memory_order_release);
    });
}

void Transfers::poll() {
    std::vector<std::unique_ptr<Job>> ended;
    std::vector<std::pair<Job*, std::shared_ptr<AsyncOperation>>> progressing;
    {
        std::lock_guard lock(registry().mutex);
        auto& jobs = registry().jobs;
        for (size_t i = 0; i < jobs.size();) {
            Job& j = *jobs[i];
            // Pairs with the worker's release store, which makes its error text and results
            // visible here.
            if (j.finished.load(std::memory_order_acquire)) {
                ended.push_back(std::move(jobs[i]));
                // The next job moves into slot i, so i is not advanced.
                jobs.erase(jobs.begin() + static_cast<long>(i));
                continue;
            }
            // Holding the operation keeps it alive until its progress is set below. An abandoned
            // one is cancelled, but its job stays listed until the worker ends.
            if (auto op = j.op.lock())
                progressing.emplace_back(&j, std::move(op));
            else
                j.state->cancel();
            ++i;
        }
    }
    for (auto& [job, op] : progressing)
        op->setProgress(job->state->progress());
    // completions may start more work: they run outside the lock
    for (auto& j : ended) {
        if (j->thread.joinable())
            j->thread.join();
        std::shared_ptr<AsyncOperation> op = j->op.lock();
        // Nobody is left to tell, or the operation was ended elsewhere; the outcome is dropped.
        if (!op || op->isDone())
            continue;
        std::string error = j->error;
        if (error.empty() && j->done) {
            try {
                error = j->done(*op);
            } catch (const std::exception& e) {
                error = e.what();
            }
        }
        if (error.empty())
            op->finish();
        else
            op->fail(error);
    }
}

void Transfers::waitFor(const std::shared_ptr<AsyncOperation>& op) {
    // Each poll serves all jobs, so other operations may complete during the wait.
    while (!op->isDone()) {
        poll();
        if (!op->isDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void Transfers::cancelAll() {
    registry().stopAll();
}

size_t Transfers::running() {
    // Includes jobs that have finished but were not yet collected by poll.
    std::lock_guard lock(registry().mutex);
    return registry().jobs.size();
}

} // namespace bv
