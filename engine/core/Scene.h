#pragma once
// An open scene: owns its objects. Objects keep their scene while they live; reparenting under an
// object of another scene moves the subtree there.

#include <memory>
#include <string>
#include <vector>

namespace bv {

class GameObject;

class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }

    std::vector<GameObject*> rootObjects() const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    GameObject* findRoot(const std::string& name) const;

    // engine internals
    GameObject* adopt(std::unique_ptr<GameObject> obj);
    std::unique_ptr<GameObject> release(GameObject* obj);
    // Moves every object marked for release out, in one pass, keeping the others' order.
    void releaseMarked(std::vector<std::unique_ptr<GameObject>>& out);
    void setLoaded(bool loaded) { loaded_ = loaded; }
    bool persistent() const { return persistent_; }
    void setPersistent(bool p) { persistent_ = p; }

private:
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    bool loaded_ = false;
    bool persistent_ = false;
};

} // namespace bv
