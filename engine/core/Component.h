#pragma once
// Behaviour attached to a GameObject. The engine calls the hooks in this order:
//   awake (once, when the object is first active), onEnable, start (once, before the first
//   update), then each frame fixedUpdate (per 0.02 s step), update, lateUpdate; onDisable when the
//   component or its object stops being active; onDestroy when destroyed.
// Hooks must be declared public in subclasses. A component that does not override update,
// lateUpdate or fixedUpdate is never visited for them.
// An exception escaping a hook is logged and ends only that call.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Fwd.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace bv {

enum HookFlags : unsigned {
    HookUpdate = 1u << 0,
    HookLateUpdate = 1u << 1,
    HookFixedUpdate = 1u << 2,
};

// A press released on the object it began on (or a UI element's click).
struct PointerEvent {
    Vec2 position; // pixels, origin bottom-left
    int pointerId = 0;
    GameObject* target = nullptr;
};

class Component : public RefTarget {
public:
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T> T* getComponent() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;

    // Routines die with the component's object (deactivation or destruction).
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void fixedUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onPointerClick(const PointerEvent&) {}

    // registered type name (scene files use it); empty for unregistered types
    std::string_view typeName() const;
    unsigned hookFlags() const { return hookFlags_; }

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    unsigned hookFlags_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false; // onEnable called and onDisable not yet
    bool destroyed_ = false;
    int updateSlot_ = -1, lateSlot_ = -1, fixedSlot_ = -1;
};

template <class T> constexpr unsigned hookFlagsOf() {
    unsigned f = 0;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>)
        f |= HookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>)
        f |= HookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>)
        f |= HookFixedUpdate;
    return f;
}

} // namespace bv

#include "engine/core/GameObject.h"

namespace bv {
template <class T> T* Component::getComponent() const {
    return owner_->getComponent<T>();
}
template <class T> T* Component::getComponentInChildren(bool includeInactive) const {
    return owner_->getComponentInChildren<T>(includeInactive);
}
} // namespace bv
