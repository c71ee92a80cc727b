/*
 * Runs the frame loop and keeps the lists of components it visits. Components enter through
 * registerLive and queueStart, are started by runStarts, then visited by runUpdateList until
 * unregisterLive blanks their slots. Removal is deferred throughout: slots become null and are
 * squeezed out at the end of step, and destroyed objects wait in queues for flushDestroyed. That
 * lets hooks enable, disable or destroy things while a list is being walked. Hooks and subsystem
 * calls run through guarded, so one that throws does not stop the frame.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace bv {
namespace {
Engine* g_current = nullptr;

double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

enum ListKind { KindUpdate, KindLate, KindFixed };
} // namespace

Engine::Engine(EngineConfig config) : config_(config) {
    // Engines nest like a stack: the one that was current is remembered here and put back by the
    // destructor.
    previous_ = g_current;
    g_current = this;
}

Engine::~Engine() {
    // Hooks and component destructors run during teardown and look up the current engine, so it
    // has to be this one. Scenes go before subsystems, so objects are destroyed while the
    // subsystems still exist.
    g_current = this;
    scenes_.destroyAll();
    subsystems_.clear();
    g_current = previous_;
}

Engine& Engine::current() {
    // The assert vanishes when NDEBUG is defined. Code that may run without an engine calls
    // tryCurrent and tests for null.
    assert(g_current && "no Engine is running");
    return *g_current;
}

Engine* Engine::tryCurrent() {
    return g_current;
}

void Engine::logException(const char* what, const std::exception_ptr& e) {
    try {
        // Rethrowing is the way to get at the type behind an exception_ptr; what is not a
        // std::exception is logged without a message.
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        Log::info(std::string("Exception in ") + what + ": " + ex.what());
    } catch (...) {
        Log::info(std::string("Exception in ") + what);
    }
}

void Engine::insertSubsystem(std::unique_ptr<Subsystem> s) {
    subsystems_.push_back(std::move(s));
    // The stable sort keeps subsystems of equal order in the order they were added.
    std::stable_sort(subsystems_.begin(), subsystems_.end(),
                     [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

void Engine::registerLive(Component* c) {
    // A component gets a slot just in the lists for hooks it overrides. The slot is its index
    // there, which lets unregisterLive clear it without a search.
    unsigned f = c->hookFlags_;
    if (f & HookUpdate) {
        c->updateSlot_ = static_cast<int>(updates_.size());
        updates_.push_back(c);
    }
    if (f & HookLateUpdate) {
        c->lateSlot_ = static_cast<int>(lateUpdates_.size());
        lateUpdates_.push_back(c);
    }
    if (f & HookFixedUpdate) {
        c->fixedSlot_ = static_cast<int>(fixedUpdates_.size());
        fixedUpdates_.push_back(c);
    }
}

void Engine::unregisterLive(Component* c) {
    // Entries are set to null, not erased, because a running pass may be indexing the list and the
    // slots of other components must stay right.
    if (c->updateSlot_ >= 0)
        updates_[c->updateSlot_] = nullptr;
    if (c->lateSlot_ >= 0)
        lateUpdates_[c->lateSlot_] = nullptr;
    if (c->fixedSlot_ >= 0)
        fixedUpdates_[c->fixedSlot_] = nullptr;
    c->updateSlot_ = c->lateSlot_ = c->fixedSlot_ = -1;
    auto it = std::find(pendingStarts_.begin(), pendingStarts_.end(), c);
    if (it != pendingStarts_.end())
        *it = nullptr;
    listsDirty_ = true;
}

void Engine::queueStart(Component* c) {
    pendingStarts_.push_back(c);
}

void Engine::queueDestroy(GameObject* obj) {
    destroyQueue_.push_back(obj);
}
void Engine::queueDestroy(Component* c) {
    componentDestroyQueue_.push_back(c);
}

void Engine::beginActivationBatch() {
    ++batchDepth_;
}

void Engine::endActivationBatch() {
    assert(batchDepth_ > 0);
    // Just the outermost close activates. The list is swapped out first, so a batch opened during
    // activation fills a fresh one.
    if (--batchDepth_ > 0)
        return;
    std::vector<GameObject*> objs;
    objs.swap(batchObjects_);
    for (GameObject* o : objs)
        o->activateComponents();
}

void Engine::deferActivation(GameObject* obj) {
    // Components of one object tend to arrive in a row, so checking the last entry saves the full
    // search; either way an object is listed once.
    if (batchObjects_.empty() || batchObjects_.back() != obj) {
        if (std::find(batchObjects_.begin(), batchObjects_.end(), obj) == batchObjects_.end())
            batchObjects_.push_back(obj);
    }
}

void Engine::forgetBatchObjects(Scene* scene) {
    // Drops the scene's waiting objects, so closing the batch does not touch them.
    std::erase_if(batchObjects_, [scene](GameObject* o) { return o->scene() == scene; });
}

void Engine::runStarts() {
    // starts may enable more components; those start in the same pass
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        // Indexing, not iterators: start() can append to this vector and make it reallocate.
        Component* c = pendingStarts_[i];
        if (!c || c->started_ || !c->live_)
            continue;
        // Set before the call, so a start that throws is not tried again.
        c->started_ = true;
        guarded("start", [&] { c->start(); });
    }
    pendingStarts_.clear();
}

void Engine::runUpdateList(std::vector<Component*>& list, int kind) {
    // The count is taken once: components appended during the pass wait for the next one. Those
    // not yet started are skipped until runStarts has reached them.
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->started_)
            continue;
        switch (kind) {
        case KindUpdate:
            guarded("update", [&] { c->update(); });
            break;
        case KindLate:
            guarded("lateUpdate", [&] { c->lateUpdate(); });
            break;
        default:
            guarded("fixedUpdate", [&] { c->fixedUpdate(); });
            break;
        }
    }
}

// Closes the gaps in place, keeping order, and rewrites the moved slots: [A, null, B] becomes [A,
// B] and B's slot goes from 2 to 1.
static void compact(std::vector<Component*>& list, int Component::*slot) {
    size_t w = 0;
    for (size_t r = 0; r < list.size(); ++r) {
        if (!list[r])
            continue;
        list[w] = list[r];
        list[w]->*slot = static_cast<int>(w);
        ++w;
    }
    list.resize(w);
}

void Engine::step() {
    Engine* saved = g_current;
    g_current = this;

    float dt;
    if (config_.fixedFrameTime) {
        dt = config_.frameTime;
    } else {
        double now = wallSeconds();
        // lastRealTime_ is negative until the first real-time frame, which has no earlier reading
        // and so takes frameTime.
        dt = lastRealTime_ < 0 ? config_.frameTime : static_cast<float>(now - lastRealTime_);
        lastRealTime_ = now;
        dt = std::min(dt, config_.maxDeltaTime);
    }
    ++frame_;
    unscaledDelta_ = dt;
    deltaTime_ = dt * timeScale_;
    time_ += deltaTime_;

    for (auto& s : subsystems_)
        guarded("input", [&] { s->beginFrame(); });

    // Run here so that new components can take part in this frame's fixed steps; the call after
    // the loop picks up those enabled during them.
    runStarts();
    // Fixed time catches up with scaled time in whole steps. At 1/60 s a frame, the first frame
    // reaches 0.0167 and runs none, the second reaches 0.0333 and runs one, and by the sixth, at
    // 0.1, five have run. The small tolerance admits a step that rounding left a hair short.
    while (fixedTime_ + FixedStep <= time_ + 1e-6) {
        inFixed_ = true;
        runUpdateList(fixedUpdates_, KindFixed);
        for (auto& s : subsystems_)
            guarded("physics", [&] { s->fixedStep(FixedStep); });
        inFixed_ = false;
        fixedTime_ += FixedStep;
    }

    runStarts();
    runUpdateList(updates_, KindUpdate);
    for (auto& s : subsystems_)
        guarded("update", [&] { s->update(deltaTime_); });
    routines_.resumeTimeAndFrameWaits(time_, frame_);
    scenes_.processAsyncLoads();
    routines_.resumeAsyncWaits(frame_);
    runUpdateList(lateUpdates_, KindLate);
    for (auto& s : subsystems_)
        guarded("lateUpdate", [&] { s->lateUpdate(deltaTime_); });
    for (auto& s : subsystems_)
        guarded("render", [&] { s->render(); });
    routines_.resumeEndOfFrame(frame_);
    for (auto& s : subsystems_)
        guarded("endFrame", [&] { s->endFrame(); });
    // Queued objects are freed before a pending load replaces the scene; the second flush takes
    // what the load itself queued.
    flushDestroyed();
    scenes_.processPendingSingleLoad();
    flushDestroyed();

    // Compacting waits until here because the passes over the three lists are finished and indexes
    // may move.
    if (listsDirty_) {
        compact(updates_, &Component::updateSlot_);
        compact(lateUpdates_, &Component::lateSlot_);
        compact(fixedUpdates_, &Component::fixedSlot_);
        listsDirty_ = false;
    }
    g_current = saved;
}

void Engine::run(long long maxFrames) {
    // A quit request lets the frame in progress finish, since it is read between frames.
    for (long long i = 0; (maxFrames < 0 || i < maxFrames) && !quitRequested_; ++i)
        step();
}

void Engine::callOnDestroy(GameObject& obj) {
    // Parents hear before their children. A component that never awoke gets no onDestroy.
    for (auto& c : obj.components())
        if (c->awoken_)
            guarded("onDestroy", [&] { c->onDestroy(); });
    for (Transform* t : obj.transform().children())
        callOnDestroy(t->gameObject());
}

void Engine::flushDestroyed() {
    // Components go before objects because this loop reads their owners. The queue is swapped out
    // and checked again, as onDestroy may queue more.
    while (!componentDestroyQueue_.empty()) {
        std::vector<Component*> comps;
        comps.swap(componentDestroyQueue_);
        for (Component* c : comps) {
            GameObject* owner = c->owner_;
            if (c->awoken_)
                guarded("onDestroy", [&] { c->onDestroy(); });
            auto& list = owner->components_;
            auto it =
                std::find_if(list.begin(), list.end(),
                             [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
            if (it != list.end())
                list.erase(it);
        }
    }
    // each batch costs one pass over the scenes it touches, not one per object
    while (!destroyQueue_.empty()) {
        std::vector<GameObject*> objs;
        objs.swap(destroyQueue_);
        std::vector<GameObject*> freeOrder;
        std::vector<Scene*> touched;
        // Nothing in the batch is deleted until all its entries have been looked at, so releasing_
        // can still be read on a child collected with its parent.
        for (GameObject* obj : objs) {
            // a queued child may already have gone with its queued parent
            if (obj->releasing_)
                continue;
            callOnDestroy(*obj);
            // A parent that survives must not keep a pointer to the freed child.
            if (Transform* p = obj->transform().parent())
                p->removeChild(&obj->transform());
            const size_t first = freeOrder.size();
            // Collects the subtree parent first. For A holding B holding C the order is A, B, C,
            // and the reversal below makes it C, B, A.
            std::vector<GameObject*> stack{obj};
            while (!stack.empty()) {
                GameObject* g = stack.back();
                stack.pop_back();
                g->releasing_ = true;
                freeOrder.push_back(g);
                if (Scene* s = g->scene();
                    s && std::find(touched.begin(), touched.end(), s) == touched.end())
                    touched.push_back(s);
                for (Transform* c : g->transform().children())
                    stack.push_back(&c->gameObject());
            }
            // deepest first, so no child outlives the transform list it sits in
            std::reverse(freeOrder.begin() + static_cast<std::ptrdiff_t>(first), freeOrder.end());
        }
        std::vector<std::unique_ptr<GameObject>> released;
        for (Scene* s : touched)
            s->releaseMarked(released);
        // Gives up ownership without deleting, so the loop below deletes in freeOrder and not in
        // the scene's order.
        for (auto& owned : released)
            (void)owned.release();
        for (GameObject* g : freeOrder)
            delete g;
    }
}

// Time statics read the running engine
float Time::deltaTime() {
    return Engine::current().deltaTime();
}
float Time::unscaledDeltaTime() {
    return Engine::current().unscaledDeltaTime();
}
double Time::time() {
    return Engine::current().time();
}
float Time::fixedDeltaTime() {
    // Constant under any time scale; the scale changes how many steps fit in a frame, so 0.5 gives
    // half as many.
    return Engine::FixedStep;
}
long long Time::frameCount() {
    return Engine::current().frameCount();
}
float Time::timeScale() {
    return Engine::current().timeScale();
}
void Time::setTimeScale(float s) {
    Engine::current().setTimeScale(s);
}
bool Time::inFixedStep() {
    return Engine::current().inFixedStep();
}

} // namespace bv
