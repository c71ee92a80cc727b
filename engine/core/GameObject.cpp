/*
 * Creates, activates and destroys scene objects and drives the lifecycle callbacks of their
 * components. Activation changes come from setActive, onParentChanged, attach or
 * activateComponents and end in enableComponent or disableComponent, which keep live_ in step with
 * the engine's live list. Whether an object is active is worked out by walking up its parents, not
 * stored, so a change is judged by comparing the state before and after it. Destruction stops
 * things at once and queues them with the engine.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

namespace bv {

GameObject::GameObject(std::string name, Scene* scene)
    : name_(std::move(name)), scene_(scene), transform_(*this) {}

GameObject::~GameObject() = default;

GameObject* GameObject::create(std::string name, Scene* scene) {
    Engine& e = Engine::current();
    if (!scene)
        scene = e.scenes().activeScene();
    if (!scene)
        scene = e.scenes().createScene("Untitled");
    return scene->adopt(std::make_unique<GameObject>(std::move(name), scene));
}

GameObject* GameObject::create(std::string name, Transform* parent) {
    // A null parent passes a null scene, so the object lands in the active scene, or in a new
    // "Untitled" one.
    GameObject* obj = create(std::move(name), parent ? parent->gameObject().scene() : nullptr);
    if (parent)
        obj->transform().setParent(parent, false);
    return obj;
}

// destroyed_ is set before queueing, so a second call returns early and obj is queued once. Its
// children are marked too, but not queued here.
void GameObject::destroy(GameObject* obj) {
    if (!obj || obj->destroyed_)
        return;
    obj->markDestroyed();
    Engine::current().queueDestroy(obj);
}

GameObject* GameObject::find(std::string_view name) {
    return Engine::current().scenes().find(name);
}

std::vector<GameObject*> GameObject::findWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (Scene* s : Engine::current().scenes().scenes())
        for (auto& o : s->objects())
            if (!o->destroyed_ && o->tag_ == tag && o->activeInHierarchy())
                out.push_back(o.get());
    return out;
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject().activeSelf_)
            return false;
    return true;
}

bool GameObject::isGone(const Component* c) {
    return c->destroyed_;
}

// Callbacks run only when the effective state flips: switching on a child of an inactive parent
// stores the flag and stops there.
void GameObject::setActive(bool active) {
    if (active == activeSelf_ || destroyed_)
        return;
    bool was = activeInHierarchy();
    activeSelf_ = active;
    bool now = activeInHierarchy();
    if (was != now)
        propagateActive(now);
}

// wasActive must be read before the parent is switched, since the old state can't be recovered
// from the new parent chain.
void GameObject::onParentChanged(bool wasActive) {
    Transform* p = transform_.parent();
    // An object that loses its parent stays in its present scene.
    Scene* target = p ? p->gameObject().scene() : scene_;
    if (target && target != scene_) {
        // the subtree moves with its root; collect first, since release reorders nothing else
        std::vector<GameObject*> subtree;
        std::vector<GameObject*> stack{this};
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            subtree.push_back(g);
            for (Transform* c : g->transform_.children())
                stack.push_back(&c->gameObject());
        }
        for (GameObject* g : subtree) {
            // scene_ must still name the old scene here; `owned` keeps the object alive until the
            // target adopts it.
            auto owned = g->scene_->release(g);
            g->scene_ = target;
            target->adopt(std::move(owned));
        }
    }
    bool now = activeInHierarchy();
    if (wasActive != now && !destroyed_)
        propagateActive(now);
}

void GameObject::propagateActive(bool nowActive) {
    // snapshot: handlers may add components or children
    std::vector<Component*> comps;
    comps.reserve(components_.size());
    for (auto& c : components_)
        comps.push_back(c.get());
    for (Component* c : comps) {
        if (nowActive)
            enableComponent(c);
        else
            disableComponent(c);
        if (activeInHierarchy() != nowActive)
            return; // a handler flipped us again
    }
    std::vector<Transform*> kids = transform_.children();
    for (Transform* t : kids) {
        GameObject& g = t->gameObject();
        // A child switched off by its own flag was inactive before and stays so, and its subtree
        // with it.
        if (g.activeSelf_ && !g.destroyed_)
            g.propagateActive(nowActive);
    }
}

// Awake runs once in a component's life, even if the component itself is disabled; onEnable runs
// at each activation. Handlers can change the state, so the conditions are tested again after
// awake.
void GameObject::enableComponent(Component* c) {
    if (destroyed_ || c->destroyed_ || c->live_ || !activeInHierarchy())
        return;
    Engine& e = Engine::current();
    if (e.inActivationBatch()) {
        e.deferActivation(this);
        return;
    }
    if (!c->awoken_) {
        c->awoken_ = true;
        Engine::guarded("awake", [&] { c->awake(); });
        if (destroyed_ || c->destroyed_ || !activeInHierarchy())
            return;
    }
    if (!c->enabled_ || c->live_)
        return;
    // Set before onEnable, so a nested activation from the handler finds the component live and
    // returns.
    c->live_ = true;
    e.registerLive(c);
    Engine::guarded("onEnable", [&] { c->onEnable(); });
    if (!c->started_)
        e.queueStart(c);
}

void GameObject::disableComponent(Component* c) {
    Engine& e = Engine::current();
    // Done before the live_ test, so routines of a component that isn't live stop too.
    e.routines().stopAll(c);
    if (!c->live_)
        return;
    c->live_ = false;
    e.unregisterLive(c);
    Engine::guarded("onDisable", [&] { c->onDisable(); });
}

void GameObject::activateComponents() {
    if (destroyed_ || !activeInHierarchy())
        return;
    std::vector<Component*> comps;
    for (auto& c : components_)
        comps.push_back(c.get());
    for (Component* c : comps)
        enableComponent(c);
}

void GameObject::attach(std::unique_ptr<Component> c, unsigned hookFlags) {
    Component* raw = c.get();
    // Owner and flags must be in place first, because enableComponent may run awake and onEnable
    // straight away.
    raw->owner_ = this;
    raw->hookFlags_ = hookFlags;
    components_.push_back(std::move(c));
    if (activeInHierarchy() && !destroyed_)
        enableComponent(raw);
}

Component* GameObject::addComponent(std::unique_ptr<Component> c, unsigned hookFlags) {
    Component* raw = c.get();
    attach(std::move(c), hookFlags);
    return raw;
}

void GameObject::destroyComponent(Component* c) {
    if (!c || c->destroyed_ || c->owner_ != this)
        return;
    // Comes before the mark, so onDisable still sees a component that isn't destroyed.
    disableComponent(c);
    c->destroyed_ = true;
    Engine::current().queueDestroy(c);
}

void GameObject::markDestroyed() {
    if (destroyed_)
        return;
    bool wasActive = activeInHierarchy();
    if (wasActive) {
        for (auto& c : components_)
            disableComponent(c.get());
    } else {
        for (auto& c : components_)
            Engine::current().routines().stopAll(c.get());
    }
    // activeInHierarchy ignores destroyed_, so the children below still read their true state and
    // get their onDisable.
    destroyed_ = true;
    for (Transform* t : transform_.children())
        t->gameObject().markDestroyed();
}

bool GameObject::sendMessage(std::string_view operation, const Value& arg) {
    if (TypeRegistry::instance().invoke(*this, operation, arg))
        return true;
    return false;
}

} // namespace bv
