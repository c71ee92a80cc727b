/*
 * Opens "01_Main", either once from a delayed routine begun in start, or on each update of
 * DebugForRelease.
 */
#include "app/frame/InitSceneManager.h"

#include "engine/core/Engine.h"

namespace brimvale {

void InitSceneManager::start() {
    startRoutine(OnRouinteStart());
}

bv::Routine InitSceneManager::OnRouinteStart() {
    co_await bv::WaitSeconds{1.5f};
    bv::Engine::current().scenes().loadScene("01_Main");
}

void DebugForRelease::update() {
    bv::Engine::current().scenes().loadScene("01_Main");
}

} // namespace brimvale
