/*
 * Opens, replaces and closes scenes, and keeps one persistent scene apart from scenes_ so that
 * replacing the open scenes leaves it alone. loadScene and loadSceneAsync only record a request;
 * the two process methods later build the new scene first and take the old ones down only if that
 * worked. Scenes are taken down in a fixed order: destroy the roots, flush the destroyed objects,
 * then free the Scene that owns them.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

namespace bv {

SceneManager::SceneManager() = default;

SceneManager::~SceneManager() = default;

void SceneManager::destroyAll() {
    auto destroyScene = [](Scene& s) {
        for (GameObject* r : s.rootObjects())
            GameObject::destroy(r);
    };
    for (auto& s : scenes_)
        destroyScene(*s);
    if (persistent_)
        destroyScene(*persistent_);
    // tryCurrent allows for there being no engine any more; the scenes are then freed without the
    // flush.
    if (Engine* e = Engine::tryCurrent())
        e->flushDestroyed();
    scenes_.clear();
    persistent_.reset();
    active_ = nullptr;
}

bool SceneManager::build(Scene& scene, const std::string& name) {
    if (!builder_) {
        Log::info("Scene '" + name + "' cannot be opened: no scene loader is installed");
        return false;
    }
    return builder_(scene, name);
}

// Only the last name asked for before the next processPendingSingleLoad is opened; earlier ones
// are overwritten.
void SceneManager::loadScene(const std::string& name) {
    pendingSingle_ = name;
    hasPendingSingle_ = true;
}

// Requests queue up here, unlike those of loadScene, and each gets its own operation to wait on or
// to learn of a failure.
std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(const std::string& name,
                                                             bool additive) {
    auto op = std::make_shared<AsyncOperation>();
    pendingAsync_.push_back({name, additive, op});
    return op;
}

Scene* SceneManager::createScene(const std::string& name) {
    scenes_.push_back(std::make_unique<Scene>(name));
    Scene* s = scenes_.back().get();
    s->setLoaded(true);
    if (!active_)
        active_ = s;
    return s;
}

void SceneManager::unloadScene(Scene* scene) {
    // The persistent scene cannot be unloaded this way; destroyAll is what ends it.
    if (!scene || scene == persistent_.get())
        return;
    for (GameObject* r : scene->rootObjects())
        GameObject::destroy(r);
    Engine::current().flushDestroyed();
    auto it = std::find_if(scenes_.begin(), scenes_.end(),
                           [scene](const std::unique_ptr<Scene>& p) { return p.get() == scene; });
    if (it != scenes_.end())
        scenes_.erase(it);
    // The oldest scene still open takes over, or none when this was the last.
    if (active_ == scene)
        active_ = scenes_.empty() ? nullptr : scenes_.front().get();
}

std::vector<Scene*> SceneManager::scenes() const {
    std::vector<Scene*> out;
    for (auto& s : scenes_)
        out.push_back(s.get());
    if (persistent_)
        out.push_back(persistent_.get());
    return out;
}

Scene* SceneManager::sceneByName(const std::string& name) const {
    for (auto& s : scenes_)
        if (s->name() == name)
            return s.get();
    return nullptr;
}

// Created on first need, so scenes() does not list it before that.
Scene* SceneManager::persistentScene() {
    if (!persistent_) {
        persistent_ = std::make_unique<Scene>("DontDestroyOnLoad");
        persistent_->setPersistent(true);
        persistent_->setLoaded(true);
    }
    return persistent_.get();
}

void SceneManager::dontDestroyOnLoad(GameObject* obj) {
    if (!obj)
        return;
    // The whole tree moves, even when obj is a child deep inside it: parent and children have to
    // stay in one scene.
    GameObject* root = &obj->transform().root()->gameObject();
    Scene* target = persistentScene();
    if (root->scene() == target)
        return;
    // The tree is gathered in full before the first object changes scene.
    std::vector<GameObject*> subtree;
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        subtree.push_back(g);
        for (Transform* c : g->transform().children())
            stack.push_back(&c->gameObject());
    }
    for (GameObject* g : subtree) {
        // adopt points the object at its new scene; parent links are not touched. An object its
        // scene does not own comes back null and is skipped.
        auto owned = g->scene()->release(g);
        if (owned)
            target->adopt(std::move(owned));
    }
}

// A plain name matches an active object at any depth; a name with a slash starts at a root.
// "/UI/Panel/Title" loses its leading slash and splits into first "UI" and rest "Panel/Title". The
// persistent scene is searched last.
GameObject* SceneManager::find(std::string_view nameOrPath) const {
    std::string_view first = nameOrPath;
    std::string_view rest;
    bool isPath = nameOrPath.find('/') != std::string_view::npos;
    if (isPath) {
        if (!first.empty() && first.front() == '/')
            first.remove_prefix(1);
        size_t slash = first.find('/');
        rest = first.substr(slash + 1);
        first = first.substr(0, slash);
    }
    for (Scene* s : scenes()) {
        for (auto& o : s->objects()) {
            if (o->isDestroyed() || o->name() != first)
                continue;
            if (isPath) {
                if (o->transform().parent())
                    continue;
                // When this root has no active match below it, the search goes on to further roots
                // of the same name.
                Transform* t = o->transform().find(rest);
                if (t && t->gameObject().activeInHierarchy())
                    return &t->gameObject();
            } else if (o->activeInHierarchy()) {
                return o.get();
            }
        }
    }
    return nullptr;
}

void SceneManager::processAsyncLoads() {
    if (pendingAsync_.empty())
        return;
    // Taken out first, so a load requested while these are processed waits for the next call and
    // does not disturb the loop.
    std::vector<PendingLoad> loads;
    loads.swap(pendingAsync_);
    Engine& e = Engine::current();
    for (auto& load : loads) {
        auto scene = std::make_unique<Scene>(load.name);
        e.beginActivationBatch();
        bool ok = build(*scene, load.name);
        if (!ok) {
            // The batch must let go of this scene's objects before continue frees the scene along
            // with them.
            e.forgetBatchObjects(scene.get());
            e.endActivationBatch();
            load.op->fail("scene '" + load.name + "' could not be opened");
            continue;
        }
        // An additive load skips this and leaves the open scenes and the active one as they are.
        if (!load.additive) {
            for (auto& s : scenes_)
                for (GameObject* r : s->rootObjects())
                    GameObject::destroy(r);
            e.flushDestroyed();
            scenes_.clear();
            active_ = nullptr;
            // The new scene is already built and holds its resources, so what both scenes use
            // stays cached and is not read again.
            Resources::unloadUnused();
        }
        scene->setLoaded(true);
        scenes_.push_back(std::move(scene));
        if (!active_)
            active_ = scenes_.back().get();
        // Closed only once the scene is listed and an active scene is set, so lookups by name
        // already find it.
        e.endActivationBatch();
        // Marked last, so whoever waits on the operation finds the scene open.
        load.op->finish();
    }
}

void SceneManager::processPendingSingleLoad() {
    if (!hasPendingSingle_)
        return;
    // Cleared, and the name copied, before anything is built: a loadScene called during the build
    // or the teardown sets them anew and is kept for the next call.
    hasPendingSingle_ = false;
    std::string name = pendingSingle_;
    Engine& e = Engine::current();
    auto scene = std::make_unique<Scene>(name);
    e.beginActivationBatch();
    if (!build(*scene, name)) {
        e.forgetBatchObjects(scene.get());
        e.endActivationBatch();
        return; // the open scenes stay
    }
    for (auto& s : scenes_)
        for (GameObject* r : s->rootObjects())
            GameObject::destroy(r);
    e.flushDestroyed();
    scenes_.clear();
    // what only the replaced scenes used goes with them
    Resources::unloadUnused();
    scene->setLoaded(true);
    scenes_.push_back(std::move(scene));
    // The new scene is the only one left in scenes_, so it becomes active without a test.
    active_ = scenes_.back().get();
    e.endActivationBatch();
}

} // namespace bv
