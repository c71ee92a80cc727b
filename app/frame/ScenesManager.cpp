/*
 * Runs the passage from the loading screen to the scene chosen by PublicValue::SceneNumber. start
 * turns the number into a name and launches StartLoad, which waits for the scene, starts its help
 * and removes the screen. Meanwhile update redraws the caption each frame until the label
 * reference is cleared.
 */
#include "app/frame/ScenesManager.h"

#include "app/frame/PublicValue.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Label.h"

namespace brimvale {

std::string sceneNameForNumber(int number) {
    switch (number) {
    case 0:
        return "01_Main";
    case 1:
        return "02_AR";
    case 2:
        return "03_World";
    case 3:
        return "05_GameTest";
    case 5:
        return "07_Hologram";
    default:
        return {};
    }
}

// The word is picked once per enabling: Korean for caption language 1, Thai for 7, English
// otherwise.
void ScenesManager::onEnable() {
    if (PublicValue::MultiText == 1)
        loadingStr = "로딩중";
    else if (PublicValue::MultiText == 7)
        loadingStr = "กำลังโหลด";
    else
        loadingStr = "Loading";
}

void ScenesManager::start() {
    std::string target = sceneNameForNumber(PublicValue::SceneNumber);
    if (target.empty())
        return;
    startRoutine(StartLoad(target));
}

void ScenesManager::update() {
    // Five steps a second: after 0.5 seconds fTime is 2.5, so k is 2 and three dots show.
    fTime += bv::Time::deltaTime() * 5.0f;
    int k = static_cast<int>(fTime) % 3;
    static const char* dots[] = {".", "..", "..."};
    if (bv::Label* label = loading)
        label->setText(loadingStr + dots[k]);
}

bv::Routine ScenesManager::StartLoad(std::string strSceneName) {
    if (isLoaded)
        co_return;
    // Set before the first wait, so a second call made during the load ends at once instead of
    // opening the scene twice.
    isLoaded = true;
    auto op = bv::Engine::current().scenes().loadSceneAsync(strSceneName, true);
    while (!op->isDone())
        co_await bv::NextFrame{};
    if (PublicValue::SceneNumber == 2)
        co_await bv::WaitSeconds{1.5f};
    // the target's help is optional: any failure to start it is ignored
    try {
        if (bv::GameObject* help = bv::GameObject::find("HelpManager")) {
            auto& registry = bv::TypeRegistry::instance();
            for (auto& c : help->components()) {
                // The help component is found by its registered name and called through the
                // registry, so this code needs no knowledge of its class. Only the first match is
                // started.
                const bv::TypeInfo* t = registry.of(*c);
                if (t && t->name == "HelpManager" && t->operation("HelpStart")) {
                    t->operation("HelpStart")->call(*c, {});
                    break;
                }
            }
        }
    } catch (...) {
    }
    if (bv::GameObject* root = rootObj)
        bv::GameObject::destroy(root);
    // the scene stays open after its screen is gone: the caption goes with the screen
    rootObj = nullptr;
    loading = nullptr;
}

} // namespace brimvale
