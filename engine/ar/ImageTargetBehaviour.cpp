/*
 * Connects a scene object to its printed page: it asks the running ArSystem to load the target
 * once, then passes found, lost and tracking notices on to the object's handlers and events. Both
 * outcomes of loading are remembered, so repeated load() calls are cheap.
 */
#include "engine/ar/ImageTargetBehaviour.h"

#include <algorithm>

#include "engine/ar/ArSystem.h"
#include "engine/ar/ImageTargetHandler.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace bv {
void ImageTargetBehaviour::start() {
    load();
}

bool ImageTargetBehaviour::load() {
    if (isLoaded())
        return true;
    // A failure is final for this object: a tracker started later is not tried.
    if (loadFailed_)
        return false;
    ArSystem* ar = ArSystem::current();
    if (!ar) {
        loadFailed_ = true;
        Log::info("Image target " + targetName +
                  ": no AR tracker runs, the page is not looked for");
        return false;
    }
    if (!ar->loadTarget(*this)) {
        loadFailed_ = true;
        return false;
    }
    return true;
}

void ImageTargetBehaviour::bindDataset(int datasetId, int targetIndex, const std::string& file,
                                       float datasetWidth, float datasetHeight) {
    // A non-negative id is what makes isLoaded() true.
    datasetId_ = datasetId;
    targetIndex_ = targetIndex;
    datasetFile_ = file;
    // A size set on the object wins: width 12 stays 12 whatever the dataset says, while 0 takes
    // the dataset's.
    if (width <= 0)
        width = datasetWidth;
    if (height <= 0)
        height = datasetHeight;
}

template <class F> void ImageTargetBehaviour::dispatch(const char* what, F&& call) {
    // a snapshot: a handler may add or remove components
    std::vector<ImageTargetHandler*> handlers;
    for (auto& c : gameObject().components())
        if (auto* h = dynamic_cast<ImageTargetHandler*>(c.get()))
            handlers.push_back(h);
    for (ImageTargetHandler* h : handlers)
        Engine::guarded(what, [&] { call(*h); });
}

void ImageTargetBehaviour::notifyFound() {
    // Set before dispatching, so handlers that ask isTracked() already see the new state.
    tracked_ = true;
    dispatch("onTargetFound", [&](ImageTargetHandler& h) { h.onTargetFound(*this); });
    Engine::guarded("found", [&] { found(*this); });
}

void ImageTargetBehaviour::notifyLost() {
    tracked_ = false;
    dispatch("onTargetLost", [&](ImageTargetHandler& h) { h.onTargetLost(*this); });
    Engine::guarded("lost", [&] { lost(*this); });
}

void ImageTargetBehaviour::notifyTracking() {
    dispatch("onTrackingUpdate", [&](ImageTargetHandler& h) { h.onTrackingUpdate(*this); });
    Engine::guarded("tracking", [&] { tracking(*this); });
}

} // namespace bv
