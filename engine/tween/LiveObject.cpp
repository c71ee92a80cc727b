/*
 * Answers by a linear search through the open scenes' object lists, so a check costs time in
 * proportion to the number of objects.
 */
#include "engine/tween/LiveObject.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace bv {

bool isLiveObject(const GameObject* obj) {
    if (!obj)
        return false;
    Engine* engine = Engine::tryCurrent();
    if (!engine)
        return false;
    for (Scene* scene : engine->scenes().scenes())
        for (const auto& o : scene->objects())
            if (o.get() == obj)
                return !o->isDestroyed();
    return false;
}

} // namespace bv
