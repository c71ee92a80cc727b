#pragma once
// Builds game objects from a glTF binary model: one object per node (name, local position,
// rotation and scale), a MeshRenderer on each node with a mesh. Every instance of a model shares
// its meshes and one "Standard" material wearing the model's default skin, when it has one.

#include <memory>
#include <string>

namespace bv {

class GameObject;
class Material;
class Transform;
struct ModelData;

class ModelLoader {
public:
    // Resources/<path>.glb under `parent` (null: the active scene's root); the top object is
    // named after the file. Null (after a log line) when the file is missing or broken.
    static GameObject* instantiate(const std::string& path, Transform* parent = nullptr);
    // The same, every node drawn with `material` (null: the model's own skin material).
    static GameObject* instantiate(const std::string& path, Transform* parent,
                                   std::shared_ptr<Material> material);
    // The nodes of `model` under a new object `name`; `material` null: a white "Standard" one.
    static GameObject* instantiate(const ModelData& model, const std::string& name,
                                   Transform* parent, std::shared_ptr<Material> material);

    // The parsed model at Resources/<path>.glb, cached; null (log line) on failure.
    static std::shared_ptr<const ModelData> load(const std::string& path);
    // The shared material of the model at `path` (its skin texture if any).
    static std::shared_ptr<Material> defaultMaterial(const std::string& path);
};

} // namespace bv
