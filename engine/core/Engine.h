#pragma once
// The frame loop. Order of one frame:
//   input (subsystems' beginFrame), fixed steps (fixedUpdate, then physics) at 0.02 s,
//   start for new components, update, routines waiting on time or a frame, async loads and the
//   routines waiting on them, lateUpdate, render, end-of-frame routines, subsystems' endFrame,
//   deferred destruction and single-scene replacement.
// One Engine exists at a time; Engine::current() reaches it.

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Subsystem.h"

namespace bv {

struct EngineConfig {
    bool fixedFrameTime = true; // deterministic: every frame advances frameTime
    float frameTime = 1.0f / 60.0f;
    float maxDeltaTime = 0.1f; // real-time mode clamps long frames
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static Engine* tryCurrent();

    const EngineConfig& config() const { return config_; }
    SceneManager& scenes() { return scenes_; }
    RoutineScheduler& routines() { return routines_; }

    template <class T> T* addSubsystem(std::unique_ptr<T> s) {
        T* raw = s.get();
        subsystemsByType_[std::type_index(typeid(T))] = raw;
        insertSubsystem(std::move(s));
        return raw;
    }
    template <class T> T* subsystem() const {
        auto it = subsystemsByType_.find(std::type_index(typeid(T)));
        return it == subsystemsByType_.end() ? nullptr : static_cast<T*>(it->second);
    }

    void step();                   // one frame
    void run(long long maxFrames); // until quit() or maxFrames (< 0: no limit)
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // time
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDelta_; }
    double time() const { return time_; }
    long long frameCount() const { return frame_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    bool inFixedStep() const { return inFixed_; }
    static constexpr float FixedStep = 0.02f;

    // component bookkeeping (GameObject calls these)
    void registerLive(Component* c);
    void unregisterLive(Component* c);
    void queueStart(Component* c);
    void queueDestroy(GameObject* obj);
    void queueDestroy(Component* c);
    // While a batch is open, new components wait for activation until the batch closes.
    void beginActivationBatch();
    void endActivationBatch();
    bool inActivationBatch() const { return batchDepth_ > 0; }
    void deferActivation(GameObject* obj);
    void forgetBatchObjects(Scene* scene);

    // runs a handler, logging and swallowing what it throws
    template <class F> static bool guarded(const char* what, F&& f);

    void flushDestroyed();

private:
    void insertSubsystem(std::unique_ptr<Subsystem> s);
    void runStarts();
    void runUpdateList(std::vector<Component*>& list, int kind);
    static void logException(const char* what, const std::exception_ptr& e);
    static void callOnDestroy(GameObject& obj);

    EngineConfig config_;
    SceneManager scenes_;
    RoutineScheduler routines_;
    std::vector<std::unique_ptr<Subsystem>> subsystems_;
    std::unordered_map<std::type_index, Subsystem*> subsystemsByType_;
    std::vector<Component*> updates_, lateUpdates_, fixedUpdates_;
    std::vector<Component*> pendingStarts_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<GameObject*> batchObjects_;
    int batchDepth_ = 0;
    float deltaTime_ = 0, unscaledDelta_ = 0;
    double time_ = 0;
    double fixedTime_ = 0;
    long long frame_ = 0;
    float timeScale_ = 1;
    bool inFixed_ = false;
    bool quitRequested_ = false;
    bool listsDirty_ = false;
    double lastRealTime_ = -1;
    Engine* previous_ = nullptr;
};

template <class F> bool Engine::guarded(const char* what, F&& f) {
    try {
        f();
        return true;
    } catch (...) {
        logException(what, std::current_exception());
        return false;
    }
}

// Opens a batch for its lifetime: objects built inside it are awoken together when it closes,
// after every reference between them has been set.
class ActivationBatch {
public:
    ActivationBatch() { Engine::current().beginActivationBatch(); }
    ~ActivationBatch() { Engine::current().endActivationBatch(); }
    ActivationBatch(const ActivationBatch&) = delete;
    ActivationBatch& operator=(const ActivationBatch&) = delete;
};

} // namespace bv
