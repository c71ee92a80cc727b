/*
 * Runs routines from start to end, with one RoutineState for each in states_. start runs the body
 * to its first wait, where an awaiter calls a wait method that notes the routine's id in the list
 * or heap for that kind of wait; the frame phases later look the id up and resume it. Ids are not
 * reused, so one left behind by a stopped routine is simply not found. A routine stopped while it
 * runs is only marked, and goes when its resume returns.
 */
#include "engine/core/RoutineScheduler.h"

#include <algorithm>
#include <cassert>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace bv {

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        // The frame held so far would leak otherwise; the self-move test above keeps it from being
        // destroyed by its own assignment.
        if (handle_)
            handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

// Matters for a routine that was never started: start takes the handle out and leaves nothing to
// destroy here.
Routine::~Routine() {
    if (handle_)
        handle_.destroy();
}

RoutineScheduler& RoutineScheduler::current() {
    return Engine::current().routines();
}

Routine::TimeAwaiter Routine::promise_type::await_transform(WaitSeconds w) {
    return {w.seconds};
}
Routine::FrameAwaiter Routine::promise_type::await_transform(NextFrame) {
    return {};
}
Routine::EndOfFrameAwaiter Routine::promise_type::await_transform(EndOfFrame) {
    return {};
}
Routine::UntilAwaiter Routine::promise_type::await_transform(WaitUntil w) {
    return {std::move(w.predicate)};
}
Routine::AsyncAwaiter Routine::promise_type::await_transform(std::shared_ptr<AsyncOperation> op) {
    return {std::move(op)};
}
Routine::NestedAwaiter Routine::promise_type::await_transform(Routine&& nested) {
    return {std::move(nested)};
}

// The wake time is fixed here: at engine time 10.0, WaitSeconds{0.5f} asks for 10.5.
void Routine::TimeAwaiter::await_suspend(Handle h) {
    RoutineScheduler::current().waitTime(h.promise().state, Engine::current().time() + seconds);
}
void Routine::FrameAwaiter::await_suspend(Handle h) {
    RoutineScheduler::current().waitFrame(h.promise().state);
}
void Routine::EndOfFrameAwaiter::await_suspend(Handle h) {
    RoutineScheduler::current().waitEndOfFrame(h.promise().state);
}
// The predicate moves out of the coroutine frame into the state, where the frame phase calls it.
void Routine::UntilAwaiter::await_suspend(Handle h) {
    RoutineScheduler::current().waitUntil(h.promise().state, std::move(predicate));
}
// A null operation counts as done, so the routine goes on without suspending.
bool Routine::AsyncAwaiter::await_ready() const {
    return !op || op->isDone();
}
void Routine::AsyncAwaiter::await_suspend(Handle h) {
    RoutineScheduler::current().waitAsync(h.promise().state, std::move(op));
}
bool Routine::NestedAwaiter::await_suspend(Handle h) {
    RoutineState* parent = h.promise().state;
    parent->wait = WaitKind::Child;
    RoutineId child = RoutineScheduler::current().start(parent->owner, std::move(nested), parent);
    if (child == 0) {
        parent->wait = WaitKind::None;
        return false; // finished at once: carry on without suspending
    }
    return true;
}

// A RoutineState holds a bare handle that frees nothing by itself, so the frames are destroyed by
// hand.
RoutineScheduler::~RoutineScheduler() {
    for (auto& [id, s] : states_)
        if (s->handle)
            s->handle.destroy();
}

RoutineId RoutineScheduler::start(Component* owner, Routine routine, RoutineState* parent) {
    if (!routine.valid())
        return 0;
    auto state = std::make_unique<RoutineState>();
    RoutineState* s = state.get();
    s->id = nextId_++;
    s->handle = routine.release();
    s->owner = owner;
    s->parent = parent;
    // The awaiters find the state through the promise, so this must be set before the first
    // resume.
    s->handle.promise().state = s;
    if (parent)
        parent->child = s;
    byOwner_[owner].insert(s->id);
    // Registered before it runs, so that stop and stopAll can already find it. The state is a heap
    // object of its own, so s stays valid when the map grows.
    states_.emplace(s->id, std::move(state));
    // Copied because resume frees s when the routine finishes at once.
    RoutineId id = s->id;
    resume(s);
    return isRunning(id) ? id : 0;
}

void RoutineScheduler::resume(RoutineState* s) {
    s->wait = WaitKind::None;
    // While this is set, stop only marks the routine: destroying a coroutine that is executing is
    // undefined behaviour.
    s->running = true;
    s->handle.resume();
    s->running = false;
    // Tested before done(), so a killed routine skips finish and an exception it ended with is not
    // logged.
    if (s->killed) {
        destroy(s);
        return;
    }
    if (s->handle.done())
        finish(s);
}

void RoutineScheduler::finish(RoutineState* s) {
    if (auto err = s->handle.promise().error) {
        try {
            std::rethrow_exception(err);
        } catch (const std::exception& e) {
            Log::info(std::string("Exception in routine: ") + e.what());
        } catch (...) {
            Log::info("Exception in routine");
        }
    }
    // Read now, since destroy frees s.
    RoutineState* parent = s->parent;
    destroy(s);
    if (parent && !parent->killed && parent->wait == WaitKind::Child)
        resume(parent);
}

// Frees the frame, unlinks the state from child, parent and owner, then frees the state, so s is
// invalid afterwards. Ids still in a wait list or in the heap stay there and are skipped when
// reached.
void RoutineScheduler::destroy(RoutineState* s) {
    RoutineId id = s->id;
    if (s->handle)
        s->handle.destroy();
    s->handle = {};
    // a child of a destroyed routine would resume a frame that no longer exists
    if (s->child && s->child->parent == s)
        s->child->parent = nullptr;
    if (s->parent && s->parent->child == s)
        s->parent->child = nullptr;
    if (auto it = byOwner_.find(s->owner); it != byOwner_.end()) {
        it->second.erase(id);
        if (it->second.empty())
            byOwner_.erase(it);
    }
    states_.erase(id);
}

// An id that has finished or is unknown is ignored. A routine that stops itself runs on to its
// next wait or its end, and resume destroys it then.
void RoutineScheduler::stop(RoutineId id) {
    auto it = states_.find(id);
    if (it == states_.end())
        return;
    RoutineState* s = it->second.get();
    if (s->running) {
        s->killed = true;
        return;
    }
    destroy(s);
}

void RoutineScheduler::stopAll(Component* owner) {
    auto it = byOwner_.find(owner);
    if (it == byOwner_.end())
        return;
    // destroy edits this set and erases it once it is empty, so the loop walks a copy.
    std::vector<RoutineId> ids(it->second.begin(), it->second.end());
    for (RoutineId id : ids)
        stop(id);
}

void RoutineScheduler::waitTime(RoutineState* s, double wakeTime) {
    s->wait = WaitKind::Time;
    s->wakeTime = wakeTime;
    // Lets the pass for this same frame tell a new wait from one that is due.
    s->requestFrame = Engine::current().frameCount();
    timeWaits_.push({wakeTime, s->id});
}

void RoutineScheduler::waitFrame(RoutineState* s) {
    s->wait = WaitKind::NextFrame;
    s->requestFrame = Engine::current().frameCount();
    frameWaits_.push_back(s->id);
}

// Notes no requestFrame: a wait made earlier in a frame may end at the end of that very frame.
void RoutineScheduler::waitEndOfFrame(RoutineState* s) {
    s->wait = WaitKind::EndOfFrame;
    endOfFrameWaits_.push_back(s->id);
}

void RoutineScheduler::waitUntil(RoutineState* s, std::function<bool()> pred) {
    s->wait = WaitKind::Until;
    s->predicate = std::move(pred);
    s->requestFrame = Engine::current().frameCount();
    untilWaits_.push_back(s->id);
}

void RoutineScheduler::waitAsync(RoutineState* s, std::shared_ptr<AsyncOperation> op) {
    s->wait = WaitKind::Async;
    s->op = std::move(op);
    asyncWaits_.push_back(s->id);
}

// Empties the list before resuming, so a routine that waits again lands in the new list and is met
// at the next call, not in this loop. A negative frame turns the same-frame test off.
void RoutineScheduler::resumeList(std::vector<RoutineId>& list, long long frame) {
    std::vector<RoutineId> batch;
    batch.swap(list);
    for (RoutineId id : batch) {
        auto it = states_.find(id);
        if (it == states_.end())
            continue;
        if (frame >= 0 && it->second->requestFrame >= frame) {
            list.push_back(id); // asked for the next frame during this one
            continue;
        }
        resume(it->second.get());
    }
}

void RoutineScheduler::resumeTimeAndFrameWaits(double now, long long frame) {
    currentFrame_ = frame;
    // time waits requested in this same frame wait at least until the next one
    while (!timeWaits_.empty() && timeWaits_.top().wake <= now + 1e-6) {
        TimeEntry e = timeWaits_.top();
        auto it = states_.find(e.id);
        // Stopping a routine does not take its entry out of the heap, so entries whose routine is
        // gone or no longer waits for this wake time are thrown away here.
        if (it == states_.end() || it->second->wait != WaitKind::Time ||
            it->second->wakeTime != e.wake) {
            timeWaits_.pop();
            continue;
        }
        // A WaitSeconds{0} asked for in frame 7 at time 10.0 is already due at 10.0, but 7 >= 7
        // holds it back until frame 8.
        if (it->second->requestFrame >= frame)
            break;
        // Popped before the resume, because the routine may push a new wait that changes the top.
        timeWaits_.pop();
        resume(it->second.get());
    }
    resumeList(frameWaits_, frame);

    if (!untilWaits_.empty()) {
        std::vector<RoutineId> batch;
        batch.swap(untilWaits_);
        for (RoutineId id : batch) {
            auto it = states_.find(id);
            if (it == states_.end())
                continue;
            RoutineState* s = it->second.get();
            if (s->requestFrame >= frame) {
                untilWaits_.push_back(id);
                continue;
            }
            bool ready = false;
            // An empty predicate counts as true. When guarded reports failure, the routine is
            // destroyed without being resumed.
            bool ok =
                Engine::guarded("WaitUntil", [&] { ready = !s->predicate || s->predicate(); });
            if (!ok) {
                destroy(s);
                continue;
            }
            if (ready)
                resume(s);
            else
                untilWaits_.push_back(id);
        }
    }
}

void RoutineScheduler::resumeAsyncWaits(long long) {
    if (asyncWaits_.empty())
        return;
    std::vector<RoutineId> batch;
    batch.swap(asyncWaits_);
    for (RoutineId id : batch) {
        auto it = states_.find(id);
        if (it == states_.end())
            continue;
        RoutineState* s = it->second.get();
        // Has no frame test: an operation that is done by now resumes its routine even if the wait
        // began in this frame.
        if (!s->op || s->op->isDone()) {
            // Cleared before the resume, which may store the next operation in s->op or free s.
            s->op.reset();
            resume(s);
        } else {
            asyncWaits_.push_back(id);
        }
    }
}

void RoutineScheduler::resumeEndOfFrame(long long) {
    resumeList(endOfFrameWaits_, -1);
}

} // namespace bv
