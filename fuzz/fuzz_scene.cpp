// Scene files: any text builds a scene or is refused with one log line, never a crash; the built
// objects live through a frame and are destroyed cleanly.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimTypes.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/tween/TweenTypes.h"
#include "engine/ui/UITypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        bv::registerRenderTypes();
        bv::registerPhysicsTypes();
        bv::registerUiTypes();
        bv::registerTweenTypes();
        bv::registerAnimTypes();
        return true;
    }();
    (void)once;
    static bv::LogCapture quiet; // the refusals are expected
    quiet.clear();
    nlohmann::json doc = nlohmann::json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded())
        return 0;
    bv::Engine engine;
    bv::Scene* scene = engine.scenes().createScene("Fuzz");
    bv::SceneLoader::buildFromJson(*scene, doc, "fuzz.json");
    engine.step();
    return 0;
}
