#pragma once
// Opens scenes by name. A single opening replaces every open scene at the end of the frame
// (objects marked to survive stay); an additive opening happens asynchronously: the scene is
// built in the next frame's load phase and its operation reports done.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"

namespace bv {

class GameObject;
class Scene;

class SceneManager {
public:
    // Builds the named scene's objects into `scene`; returns false (after logging why) when the
    // scene cannot be opened. The scene-file loader installs itself here.
    using Builder = std::function<bool(Scene& scene, const std::string& name)>;

    SceneManager();
    ~SceneManager();

    void setBuilder(Builder builder) { builder_ = std::move(builder); }

    // Replaces the open scenes at the end of this frame.
    void loadScene(const std::string& name);
    std::shared_ptr<AsyncOperation> loadSceneAsync(const std::string& name, bool additive = true);
    // An empty scene opened now (tests and code-built scenes); it becomes active if none is.
    Scene* createScene(const std::string& name);
    void unloadScene(Scene* scene);

    Scene* activeScene() const { return active_; }
    void setActiveScene(Scene* scene) { active_ = scene; }
    std::vector<Scene*> scenes() const; // open scenes, persistent one last
    Scene* sceneByName(const std::string& name) const;
    Scene* persistentScene();

    void dontDestroyOnLoad(GameObject* obj);
    GameObject* find(std::string_view nameOrPath) const;

    // frame phases
    void processAsyncLoads();
    void processPendingSingleLoad();
    void destroyAll();

private:
    bool build(Scene& scene, const std::string& name);

    struct PendingLoad {
        std::string name;
        bool additive;
        std::shared_ptr<AsyncOperation> op;
    };

    Builder builder_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> persistent_;
    Scene* active_ = nullptr;
    std::vector<PendingLoad> pendingAsync_;
    std::string pendingSingle_;
    bool hasPendingSingle_ = false;
};

} // namespace bv
