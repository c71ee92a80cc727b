/*
 * Turns JSON documents into game objects, components and parent links in a scene. Each build uses
 * one Builder: buildObject recurses through templates, properties, components and children, while
 * deferred fixups wait until finish runs them. The public entry points wrap this in an activation
 * batch, and a failed scene is discarded before that batch ends. The first error marks the builder
 * as failed and stops the work.
 */
#include "engine/assets/SceneLoader.h"

#include <nlohmann/json.hpp>

#include "engine/core/AssetMounts.h"
#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

namespace bv {
namespace {

using json = nlohmann::json;

// `why` is worded to follow a path in a log line, as in "Template x cannot be read". `out` is of
// use only when true is returned.
bool readJsonFile(const std::string& path, json& out, std::string& why) {
    std::string text, error;
    if (!readTextFileLimited(path, MaxContentFileBytes, text, error)) {
        why = "cannot be read";
        return false;
    }
    try {
        out = json::parse(text);
    } catch (const json::parse_error& e) {
        why = std::string("is not valid JSON (") + e.what() + ")";
        return false;
    }
    return true;
}

// The state of one build: the roots made so far, the waiting fixups and the failure flag. Field
// readers see it as a FieldContext, through which they resolve paths, defer work and report
// errors. It refers to the scene without owning it, so it must not outlive it.
class Builder : public FieldContext {
public:
    Builder(Scene& scene, std::string source) : scene_(scene), source_(std::move(source)) {}

    // Finds an object by its path of names. "/Canvas/Panel/Button" loses its slash, "Canvas" is
    // compared with the root names, and "Panel/Button" is looked up below the matching root. Null
    // when no lookup finds it.
    GameObject* resolveObject(const std::string& path) override {
        std::string p = path;
        if (!p.empty() && p.front() == '/')
            p.erase(0, 1);
        size_t slash = p.find('/');
        std::string rootName = p.substr(0, slash);
        auto findIn = [&](const std::vector<GameObject*>& roots) -> GameObject* {
            for (GameObject* root : roots) {
                if (root->name() != rootName)
                    continue;
                if (slash == std::string::npos)
                    return root;
                // A root of the right name that lacks the rest of the path does not end the
                // search, since another root may bear the same name.
                if (Transform* t = root->transform().find(p.substr(slash + 1)))
                    return &t->gameObject();
            }
            return nullptr;
        };
        // the objects this file builds first, then the ones already in the scene
        if (GameObject* found = findIn(roots_))
            return found;
        if (GameObject* found = findIn(scene_.rootObjects()))
            return found;
        // objects of other open scenes (the loader object that survives openings)
        return GameObject::find(path);
    }

    void defer(std::function<void()> fixup) override { fixups_.push_back(std::move(fixup)); }

    // Only the first error is logged, which keeps a failed build to one line; later calls leave
    // the flag set. An empty `where` means the whole document and is shown as "/".
    void error(const std::string& where, const std::string& message) override {
        if (!failed_)
            Log::info(source_ + ": " + (where.empty() ? "/" : where) + ": " + message);
        failed_ = true;
    }

    bool failed() const { return failed_; }

    // The order matters: a template's object comes back complete with its own components and
    // children, and then this entry's properties and components are applied over it. Children
    // listed here are added to those of the template, not matched with them by name.
    GameObject* buildObject(const json& j, const std::string& where, Transform* parent, int depth) {
        // Bounds the recursion. Both a child and a template add one to `depth`, so with the top
        // entry at 0, level 64 is still built and level 65 is refused.
        if (depth > 64) {
            error(where, "objects nested too deeply");
            return nullptr;
        }
        if (!j.is_object()) {
            error(where, "expected an object entry");
            return nullptr;
        }
        GameObject* obj = createObject(j, where, parent, depth);
        if (!obj || !applyProperties(*obj, j, where))
            return nullptr;
        if (auto cs = j.find("components"); cs != j.end()) {
            if (!cs->is_array())
                return error(where + "/components", "expected a list"), nullptr;
            for (size_t i = 0; i < cs->size(); ++i)
                if (!buildComponent(*obj, (*cs)[i], where + "/components/" + std::to_string(i)))
                    return nullptr;
        }
        if (auto ch = j.find("children"); ch != j.end()) {
            if (!ch->is_array())
                return error(where + "/children", "expected a list"), nullptr;
            for (size_t i = 0; i < ch->size(); ++i)
                if (!buildObject((*ch)[i], where + "/children/" + std::to_string(i),
                                 &obj->transform(), depth + 1))
                    return nullptr;
        }
        return obj;
    }

    // The entry's object: built from its template (whose own entries it then overrides), or a
    // new one under `parent`.
    GameObject* createObject(const json& j, const std::string& where, Transform* parent,
                             int depth) {
        if (auto t = j.find("template"); t != j.end()) {
            if (!t->is_string()) {
                error(where + "/template", "expected a template name");
                return nullptr;
            }
            json tdoc;
            std::string why, tpath = SceneLoader::templatePath(t->get<std::string>());
            if (!readJsonFile(tpath, tdoc, why)) {
                error(where + "/template", "template " + tpath + " " + why);
                return nullptr;
            }
            // Stops templates that include themselves, directly or in a circle: 16 may be open at
            // once and the 17th is an error. The counter goes down again after each template, so
            // many templates side by side are no problem.
            if (++templateDepth_ > 16) {
                error(where + "/template", "templates include each other too deeply");
                return nullptr;
            }
            std::string savedSource = source_;
            // The template is built with the same parent, so its object is already linked or
            // listed as a root when it returns. Errors inside it carry a pointer that passes
            // through the including entry, such as "/objects/0/template/components/1".
            GameObject* obj = buildObject(tdoc, where + "/template", parent, depth + 1);
            --templateDepth_;
            source_ = savedSource;
            return obj;
        }
        std::string name = "GameObject";
        if (auto n = j.find("name"); n != j.end()) {
            if (!n->is_string()) {
                error(where + "/name", "expected a string");
                return nullptr;
            }
            name = n->get<std::string>();
        }
        // The scene takes ownership and the builder keeps a plain pointer. Only objects without a
        // parent enter roots_, the list that resolveObject searches first and discard walks; the
        // others are reached through their parents.
        GameObject* obj = scene_.adopt(std::make_unique<GameObject>(name, &scene_));
        if (parent)
            obj->transform().setParent(parent, false);
        else
            roots_.push_back(obj);
        return obj;
    }

    // The entry's name, tag, layer, activity and local transform.
    bool applyProperties(GameObject& obj, const json& j, const std::string& where) {
        // Only keys present in the entry are applied, so whatever a template set stays in place
        // where the entry is silent.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            const json& v = it.value();
            std::string at = where + "/" + key;
            // The codecs below receive the context but not `at`, so the current place is left in
            // `pointer` for them.
            pointer = at;
            // These keys are handled by createObject and buildObject.
            if (key == "template" || key == "components" || key == "children")
                continue;
            if (key == "name") {
                if (!v.is_string())
                    return error(at, "expected a string"), false;
                obj.setName(v.get<std::string>());
            } else if (key == "tag") {
                if (!v.is_string())
                    return error(at, "expected a string"), false;
                obj.setTag(v.get<std::string>());
            } else if (key == "layer") {
                if (!v.is_number_integer())
                    return error(at, "expected an integer"), false;
                obj.setLayer(v.get<int>());
            } else if (key == "active") {
                if (!v.is_boolean())
                    return error(at, "expected a boolean"), false;
                obj.setActive(v.get<bool>());
            } else if (key == "position" || key == "scale") {
                Vec3 p;
                if (!FieldCodec<Vec3>::read(v, p, *this))
                    return false;
                if (key == "position")
                    obj.transform().setLocalPosition(p);
                else
                    obj.transform().setLocalScale(p);
            } else if (key == "rotation") {
                Quat q;
                if (!FieldCodec<Quat>::read(v, q, *this))
                    return false;
                obj.transform().setLocalRotation(q);
            } else if (key != "comment") {
                // An unknown key fails the build, so that a misspelt property is not silently
                // ignored. "comment" is accepted and has no effect.
                error(at, "unknown object property '" + key + "'");
                return false;
            }
        }
        return true;
    }

    // Creates or overrides one component and fills its fields. As components are matched by type,
    // two entries of the same type on one object set up a single component, the later one writing
    // over the fields both name.
    bool buildComponent(GameObject& obj, const json& j, const std::string& where) {
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
            error(where, "expected a component with a \"type\"");
            return false;
        }
        std::string type = j["type"].get<std::string>();
        const TypeInfo* info = TypeRegistry::instance().find(type);
        // A type that is registered but has no way to be created is reported as unknown too.
        if (!info || !info->create) {
            error(where + "/type", "unknown component '" + type + "'");
            return false;
        }
        // a template's component of the same type is overridden, not duplicated
        Component* c = nullptr;
        for (auto& existing : obj.components())
            if (TypeRegistry::instance().of(*existing) == info)
                c = existing.get();
        if (!c)
            c = obj.addComponent(info->create(), info->hookFlags);
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            if (key == "type" || key == "comment")
                continue;
            pointer = where + "/" + key;
            if (key == "enabled") {
                if (!it->is_boolean())
                    return error(pointer, "expected a boolean"), false;
                c->setEnabled(it->get<bool>());
                continue;
            }
            const FieldInfo* f = info->field(key);
            if (!f) {
                error(pointer, "unknown field '" + key + "' of " + type);
                return false;
            }
            // A reader can fail by returning false or by calling error() on this context, so both
            // are checked. The general "bad value" is logged only when the reader gave no reason
            // of its own.
            if (!f->read(*c, *it, *this) || failed_) {
                if (!failed_)
                    error(pointer, "bad value");
                return false;
            }
        }
        return true;
    }

    // Call it once the whole tree is built: a reference may name an object that comes later in the
    // file, and would not resolve earlier. The first fixup that fails stops the rest.
    bool finish() {
        // fixups may add more (nested lists of references)
        for (size_t i = 0; i < fixups_.size() && !failed_; ++i)
            fixups_[i]();
        fixups_.clear();
        return !failed_;
    }

    const std::vector<GameObject*>& roots() const { return roots_; }

private:
    Scene& scene_;
    std::string source_;
    std::vector<GameObject*> roots_;
    std::vector<std::function<void()>> fixups_;
    bool failed_ = false;
    int templateDepth_ = 0;
};

// Destroys the given roots with everything below them. Callers must do this while the activation
// batch is still open, because it counts on no object having been awoken.
void discard(Scene& scene, const std::vector<GameObject*>& roots) {
    // never awoken: drop them without calling any hook
    Engine::current().forgetBatchObjects(&scene);
    for (GameObject* r : roots) {
        std::vector<GameObject*> stack{r}, all;
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            all.push_back(g);
            for (Transform* c : g->transform().children())
                stack.push_back(&c->gameObject());
        }
        // `all` lists each parent before its children, so going backwards destroys children first.
        // For a root A with children B and C it holds A, C, B, and they are released as B, C, A.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            scene.release(*it).reset();
    }
}

} // namespace

// A mounted file wins over the one in the asset folder. The fallback path is not checked for
// existence; reading it reports a missing file.
std::string SceneLoader::scenePath(const std::string& sceneName) {
    std::string mounted = AssetMounts::find("scenes/" + sceneName + ".json");
    if (!mounted.empty())
        return mounted;
    return Paths::join(Paths::join(Paths::assetDir(), "scenes"), sceneName + ".json");
}

std::string SceneLoader::templatePath(const std::string& templateName) {
    std::string mounted = AssetMounts::find("templates/" + templateName + ".json");
    if (!mounted.empty())
        return mounted;
    return Paths::join(Paths::join(Paths::assetDir(), "templates"), templateName + ".json");
}

// The path is worked out each time a scene is built, so mounts found at that moment count, not
// those at installation.
void SceneLoader::install() {
    Engine::current().scenes().setBuilder([](Scene& scene, const std::string& name) {
        return buildFromFile(scene, scenePath(name));
    });
}

bool SceneLoader::buildFromFile(Scene& scene, const std::string& path) {
    json doc;
    std::string why;
    if (!readJsonFile(path, doc, why)) {
        Log::info("Scene file " + path + " " + why);
        return false;
    }
    return buildFromJson(scene, doc, path);
}

bool SceneLoader::buildFromJson(Scene& scene, const json& doc, const std::string& source) {
    Builder b(scene, source);
    // Checked before the batch begins, so this early return has no batch to close.
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        b.error("", "expected {\"objects\": [...]}");
        return false;
    }
    Engine& e = Engine::current();
    e.beginActivationBatch();
    const json& objs = doc["objects"];
    bool ok = true;
    for (size_t i = 0; i < objs.size() && ok; ++i)
        ok = b.buildObject(objs[i], "/objects/" + std::to_string(i), nullptr, 0) != nullptr;
    // Fixups run only when all objects were built. After a failure, discard has to come before
    // endActivationBatch, while the objects are still dormant.
    ok = ok && b.finish();
    if (!ok)
        discard(scene, b.roots());
    e.endActivationBatch();
    return ok;
}

GameObject* SceneLoader::instantiate(const std::string& templateName, Transform* parent) {
    std::string path = templatePath(templateName);
    json doc;
    std::string why;
    if (!readJsonFile(path, doc, why)) {
        Log::info("Template " + path + " " + why);
        return nullptr;
    }
    Engine& e = Engine::current();
    // The object goes to its parent's scene, or without a parent to the active one; if that gives
    // none, a new scene is created to hold it.
    Scene* scene = parent ? parent->gameObject().scene() : e.scenes().activeScene();
    if (!scene)
        scene = e.scenes().createScene("Untitled");
    Builder b(*scene, path);
    e.beginActivationBatch();
    // A template document is itself one object entry, without an "objects" list, so its JSON
    // pointers start from the empty string.
    GameObject* obj = b.buildObject(doc, "", parent, 0);
    bool ok = obj && b.finish();
    if (!ok) {
        // The object is taken off its parent before it is destroyed, so that the parent does not
        // keep a child that no longer exists.
        if (obj) {
            if (parent)
                obj->transform().setParent(nullptr, false);
            discard(*scene, {obj});
        }
        obj = nullptr;
    }
    e.endActivationBatch();
    return obj;
}

} // namespace bv
