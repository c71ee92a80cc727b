#pragma once
// An object of a scene: a name, a tag, an active flag, a Transform and its components.
// Objects are owned by their scene; destroy() is deferred to the end of the frame.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/Value.h"

namespace bv {

class Component;
class Scene;
template <class T> constexpr unsigned hookFlagsOf();

class GameObject : public RefTarget {
public:
    GameObject(std::string name, Scene* scene);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Creates an object in the given scene (default: the active scene).
    static GameObject* create(std::string name, Scene* scene = nullptr);
    static GameObject* create(std::string name, Transform* parent);
    // Deferred to the end of the frame; the object and its children stop at once.
    static void destroy(GameObject* obj);
    // First active object with that name in any open scene ("a/b" finds by path).
    static GameObject* find(std::string_view name);
    static std::vector<GameObject*> findWithTag(std::string_view tag);

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);
    bool isDestroyed() const { return destroyed_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    template <class T, class... Args> T* addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c), hookFlagsOf<T>());
        return raw;
    }
    // For components built from a type registry.
    Component* addComponent(std::unique_ptr<Component> c, unsigned hookFlags);

    template <class T> T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !isGone(c.get()))
                return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !isGone(c.get()))
                out.push_back(t);
        return out;
    }
    template <class T> T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy())
            return nullptr;
        if (T* t = getComponent<T>())
            return t;
        for (Transform* c : transform_.children())
            if (T* t = c->gameObject().getComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    void destroyComponent(Component* c);

    // Calls the operation `name` on the first component of this object that has one.
    // Returns false (and logs) when none has it.
    bool sendMessage(std::string_view operation, const Value& arg = {});

    // engine internals
    void onParentChanged(bool wasActive);
    void markDestroyed();
    void setScene(Scene* scene) { scene_ = scene; }
    void activateComponents(); // awake/onEnable pass after a batch of creation
    bool pendingRelease() const { return releasing_; } // freed in this flush of destructions

private:
    template <class T> void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy())
            return;
        for (auto* t : getComponents<T>())
            out.push_back(t);
        for (Transform* c : transform_.children())
            c->gameObject().collectInChildren<T>(out, includeInactive);
    }
    static bool isGone(const Component* c);
    void attach(std::unique_ptr<Component> c, unsigned hookFlags);
    void propagateActive(bool nowActive);
    void enableComponent(Component* c);
    void disableComponent(Component* c);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool destroyed_ = false;
    bool releasing_ = false;
    Scene* scene_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;

    friend class Component;
    friend class Engine;
};

} // namespace bv

#include "engine/core/Component.h"
