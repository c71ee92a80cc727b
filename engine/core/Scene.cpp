/*
 * Keeps a scene's objects in one flat list that owns them; the hierarchy lives in their
 * transforms, so a root is just an object without a parent. adopt and release pass ownership
 * between scenes without moving the object itself, so raw pointers to it stay valid.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace bv {

Scene::~Scene() {
    // children first is not needed: components never touch siblings from destructors
    objects_.clear();
}

// Returns a separate list, so callers can destroy roots while walking it.
std::vector<GameObject*> Scene::rootObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->transform().parent() && !o->isDestroyed())
            out.push_back(o.get());
    return out;
}

GameObject* Scene::findRoot(const std::string& name) const {
    for (auto& o : objects_)
        if (!o->transform().parent() && !o->isDestroyed() && o->name() == name)
            return o.get();
    return nullptr;
}

GameObject* Scene::adopt(std::unique_ptr<GameObject> obj) {
    obj->setScene(this);
    objects_.push_back(std::move(obj));
    return objects_.back().get();
}

// Null when this scene does not own obj. The object's own scene pointer stays as it was until an
// adopt sets it.
std::unique_ptr<GameObject> Scene::release(GameObject* obj) {
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [obj](const std::unique_ptr<GameObject>& p) { return p.get() == obj; });
    if (it == objects_.end())
        return nullptr;
    std::unique_ptr<GameObject> out = std::move(*it);
    objects_.erase(it);
    return out;
}

// Kept objects slide down over the gaps: of A, B, C with B marked, A stays in slot 0, C moves to
// slot 1 and the list shrinks to 2.
void Scene::releaseMarked(std::vector<std::unique_ptr<GameObject>>& out) {
    size_t kept = 0;
    for (size_t i = 0; i < objects_.size(); ++i) {
        if (objects_[i]->pendingRelease())
            out.push_back(std::move(objects_[i]));
        else
            objects_[kept++] = std::move(objects_[i]);
    }
    objects_.resize(kept);
}

} // namespace bv
