/*
 * Turns a model path into a tree of game objects. Path-based calls go through one cache, keyed by
 * the resolved file, which parses the file and makes its meshes on the first request and hands out
 * the same entry afterwards. The tree is then built from the node list, with the caller's material
 * or a shared skin material made on demand. The overload taking ModelData bypasses the cache and
 * makes new meshes for each call.
 */
#include "engine/render/ModelLoader.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/model/GlbFile.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"

namespace bv {
namespace {

struct CachedModel {
    std::shared_ptr<const ModelData> data;
    std::vector<std::shared_ptr<Mesh>> meshes; // per node, null where the node has none
    // Weak, so the cache does not keep the skin material and its texture alive; once the last user
    // lets go, the next request makes a new one.
    std::weak_ptr<Material> material;
    std::string file;
};

std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, CachedModel>& cache() {
    static std::map<std::string, CachedModel> c;
    return c;
}

// The returned pointer stays valid after the lock is released, because std::map does not move its
// entries on insertion and nothing here erases one. A failure is not remembered: the next call
// tries the file again and logs again.
CachedModel* cached(const std::string& path) {
    std::string file = Resources::findFile(path, {".glb"});
    if (file.empty()) {
        Log::info("Model \"" + path + "\" not found");
        return nullptr;
    }
    // keyed by file: the asset folder may change (tests, bundles)
    std::lock_guard lock(cacheMutex());
    auto it = cache().find(file);
    if (it != cache().end())
        return &it->second;
    auto data = std::make_shared<ModelData>();
    std::string error;
    if (!loadGlb(file, *data, error)) {
        Log::info("Model \"" + path + "\" could not be read: " + error);
        return nullptr;
    }
    CachedModel m;
    m.file = file;
    // Pushes a null for a node without a mesh, so that meshes[i] stays paired with nodes[i]; build
    // indexes both with the same i.
    for (const NodeData& n : data->nodes)
        m.meshes.push_back(n.mesh.empty() ? nullptr : Mesh::fromData(n.mesh));
    for (size_t i = 0; i < m.meshes.size(); ++i)
        if (m.meshes[i])
            m.meshes[i]->name = data->nodes[i].name;
    m.data = std::move(data);
    return &cache().emplace(file, std::move(m)).first->second;
}

std::shared_ptr<Material> skinMaterial(CachedModel& m) {
    if (auto mat = m.material.lock())
        return mat;
    auto mat = std::make_shared<Material>(Shader::find("Standard"));
    mat->name = std::filesystem::path(m.file).stem().string();
    if (!m.data->skinImage.empty()) {
        // The skin name is relative to the model's own folder: "a/b/dino.glb" with skin "dino.png"
        // reads "a/b/dino.png". When it cannot be loaded the material is still returned, just
        // without that texture.
        auto file = std::filesystem::path(m.file).parent_path() / m.data->skinImage;
        std::vector<uint8_t> bytes;
        std::string error;
        readFileLimited(file.string(), MaxContentFileBytes, bytes, error);
        auto tex = std::make_shared<Texture2D>(1, 1);
        tex->name = file.stem().string();
        if (bytes.empty())
            Log::info("Model skin \"" + file.string() + "\" not found");
        else if (tex->loadImage(bytes, true))
            mat->mainTexture = tex;
    }
    m.material = mat;
    return mat;
}

GameObject* build(const ModelData& model, const std::vector<std::shared_ptr<Mesh>>* meshes,
                  const std::string& name, Transform* parent, std::shared_ptr<Material> material) {
    GameObject* root = GameObject::create(name, parent);
    std::vector<GameObject*> made(model.nodes.size(), nullptr);
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        const NodeData& n = model.nodes[i];
        // Objects are made in list order, so a parent is found only when it comes before its
        // child. A negative parent index, or a parent not made yet, puts the node directly under
        // the root.
        Transform* p =
            n.parent >= 0 && made[n.parent] ? &made[n.parent]->transform() : &root->transform();
        GameObject* obj = GameObject::create(n.name, p);
        obj->transform().setLocalPosition({n.translation[0], n.translation[1], n.translation[2]});
        obj->transform().setLocalRotation(
            Quat{n.rotation[0], n.rotation[1], n.rotation[2], n.rotation[3]}.normalized());
        obj->transform().setLocalScale({n.scale[0], n.scale[1], n.scale[2]});
        made[i] = obj;
        // Without a mesh list each mesh is made here from the node's own data, so two builds of
        // the same ModelData share no meshes.
        std::shared_ptr<Mesh> mesh =
            meshes ? (*meshes)[i] : (n.mesh.empty() ? nullptr : Mesh::fromData(n.mesh));
        if (mesh) {
            auto* r = obj->addComponent<MeshRenderer>();
            r->mesh = mesh;
            r->materials = {material};
        }
    }
    return root;
}

} // namespace

std::shared_ptr<const ModelData> ModelLoader::load(const std::string& path) {
    CachedModel* m = cached(path);
    return m ? m->data : nullptr;
}

std::shared_ptr<Material> ModelLoader::defaultMaterial(const std::string& path) {
    CachedModel* m = cached(path);
    return m ? skinMaterial(*m) : nullptr;
}

GameObject* ModelLoader::instantiate(const std::string& path, Transform* parent) {
    return instantiate(path, parent, nullptr);
}

GameObject* ModelLoader::instantiate(const std::string& path, Transform* parent,
                                     std::shared_ptr<Material> material) {
    CachedModel* m = cached(path);
    if (!m)
        return nullptr;
    std::string name = std::filesystem::path(path).filename().string();
    return build(*m->data, &m->meshes, name, parent,
                 material ? std::move(material) : skinMaterial(*m));
}

GameObject* ModelLoader::instantiate(const ModelData& model, const std::string& name,
                                     Transform* parent, std::shared_ptr<Material> material) {
    if (!material)
        material = std::make_shared<Material>();
    return build(model, nullptr, name, parent, std::move(material));
}

} // namespace bv
