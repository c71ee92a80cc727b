/*
 * Shows noCamera while no AR system has a picture or open live source, and the whileTracking
 * objects while a target is tracked.
 */
#include "engine/ar/ArStatusDisplay.h"

#include "engine/ar/ArSystem.h"

namespace bv {

void ArStatusDisplay::update() {
    ArSystem* ar = ArSystem::current();
    bool picture = ar && (ar->hasPicture() || ar->liveSourceOpen());
    bool tracking = ar && ar->trackedTarget();
    if (noCamera)
        noCamera->setActive(!picture);
    for (GameObject* obj : whileTracking)
        if (obj)
            obj->setActive(tracking);
}

} // namespace bv
