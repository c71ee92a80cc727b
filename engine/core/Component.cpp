/*
 * Connects a component to its owning GameObject, the current engine's routine scheduler and the
 * type registry. The owner carries out enabling, while disabling is done here.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

namespace bv {

Component::~Component() {
    // Routines are filed under this pointer, so they must stop before it dangles; with no engine
    // current there is nothing to stop.
    if (Engine* e = Engine::tryCurrent())
        e->routines().stopAll(this);
}

Transform& Component::transform() const {
    return owner_->transform();
}
const std::string& Component::name() const {
    return owner_->name();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (!owner_)
        return;
    if (enabled) {
        owner_->enableComponent(this);
    } else if (live_) {
        // disabling the component alone keeps its routines running
        Engine& e = Engine::current();
        // The update slots are emptied before the hook runs, so a throwing onDisable still leaves
        // the component out of the lists.
        live_ = false;
        e.unregisterLive(this);
        Engine::guarded("onDisable", [&] { onDisable(); });
    }
}

RoutineId Component::startRoutine(Routine routine) {
    // 0 means nothing was started. enabled_ is not checked, so a disabled component on an active
    // object can start routines.
    if (!owner_ || destroyed_ || !owner_->activeInHierarchy())
        return 0;
    return Engine::current().routines().start(this, std::move(routine));
}

void Component::stopRoutine(RoutineId id) {
    Engine::current().routines().stop(id);
}

void Component::stopAllRoutines() {
    Engine::current().routines().stopAll(this);
}

std::string_view Component::typeName() const {
    const TypeInfo* t = TypeRegistry::instance().of(*this);
    return t ? std::string_view(t->name) : std::string_view();
}

} // namespace bv
