/*
 * Tells Resources how to load textures, render textures, materials and meshes by path, and tells
 * the type registry which component fields a scene file may set. File loaders resolve the path by
 * extension, and log a line and return null when the file is missing or unreadable. Materials
 * fetch their textures back through Resources instead of calling a loader directly.
 * registerRenderTypes has to run before these types are loaded by path or read from a scene.
 */
#include "engine/render/RenderTypes.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/TypeRegistry.h"
#include "engine/image/ImageCodec.h"
#include "engine/model/GlbFile.h"
#include "engine/render/AmbientLight.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelInstance.h"
#include "engine/render/RenderFieldCodecs.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"

namespace bv {
namespace {

bool readFile(const std::string& file, std::vector<uint8_t>& bytes) {
    std::string error;
    return readFileLimited(file, MaxContentFileBytes, bytes, error);
}

bool readJson(const std::string& file, nlohmann::json& out) {
    std::string text, error;
    if (!readTextFileLimited(file, MaxContentFileBytes, text, error))
        return false;
    // With exceptions turned off, bad JSON comes back as a discarded value. Requiring an object at
    // the top lets callers look up keys without checking again.
    out = nlohmann::json::parse(text, nullptr, false);
    return !out.is_discarded() && out.is_object();
}

// A ".tex.json" names another texture's picture and the largest side to keep of it:
// {"source": "../Pages/05_Triceratops", "maxSize": 1024}. The smaller copy is a resource of its
// own, so the picture stays full size for the scenes that show it large; and it is read only
// when first drawn or prepared, so a copy that is replaced before it is shown costs nothing.
std::shared_ptr<Texture2D> loadSmallerCopy(const std::string& path, const std::string& desc) {
    nlohmann::json j;
    const nlohmann::json* source = nullptr;
    const nlohmann::json* size = nullptr;
    if (readJson(desc, j)) {
        // Both pointers refer into j, so j must stay alive and unchanged while they are used. A
        // missing key or a wrong type leaves null, which the check below reports.
        source = j.contains("source") && j["source"].is_string() ? &j["source"] : nullptr;
        size = j.contains("maxSize") && j["maxSize"].is_number_integer() ? &j["maxSize"] : nullptr;
    }
    if (!source || !size || size->get<int>() < 1) {
        Log::info("Texture \"" + path +
                  "\": the .tex.json needs \"source\" (a texture path) and \"maxSize\" (pixels, "
                  "1 or more)");
        return nullptr;
    }
    const int maxSide = size->get<int>();
    const std::string sourcePath = source->get<std::string>();
    std::string file = Resources::findFile(sourcePath, {".png", ".jpg", ".jpeg"});
    // the size comes from the file's header; the pixels wait
    std::vector<uint8_t> head(64 << 10);
    std::ifstream in(file, std::ios::binary);
    // A file shorter than the buffer ends the read early, and an empty file name reads nothing;
    // gcount() tells how many bytes are real.
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    int width = 0, height = 0;
    if (file.empty() ||
        !peekImageSize(head.data(), static_cast<size_t>(in.gcount()), width, height)) {
        Log::info("Texture \"" + path + "\": its source \"" + sourcePath +
                  "\" is not a picture that can be read");
        return nullptr;
    }
    // Changes width and height in place to the size the copy will have, so that deferLoad can be
    // given it before any pixels are read.
    Texture2D::fittedSize(width, height, maxSide);
    auto tex = std::make_shared<Texture2D>(1, 1);
    tex->name = path;
    // The function runs after this one has returned, so it captures the file name and the limit by
    // value.
    tex->deferLoad(width, height, [file, maxSide](Texture2D& t) {
        std::vector<uint8_t> bytes;
        if (!readFile(file, bytes) || !t.loadImage(bytes, false))
            return false;
        t.shrinkToFit(maxSide);
        // every level made here and given to the driver at once: its storage is laid out once
        t.buildMipmaps();
        t.apply(true, true);
        return true;
    });
    return tex;
}

// A picture file, or a smaller copy of one (loadSmallerCopy).
std::shared_ptr<Texture2D> loadTexture2D(const std::string& path) {
    std::string file = Resources::findFile(path, {".png", ".jpg", ".jpeg"});
    if (file.empty()) {
        // Looked for only when no picture file exists, so a real picture wins over a .tex.json of
        // the same path.
        if (std::string desc = Resources::findFile(path, {".tex.json"}); !desc.empty())
            return loadSmallerCopy(path, desc);
        Log::info("Texture \"" + path + "\" not found");
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    auto tex = std::make_shared<Texture2D>(1, 1);
    tex->name = path;
    if (!readFile(file, bytes) || !tex->loadImage(bytes, true)) {
        Log::info("Texture \"" + path + "\" could not be read");
        return nullptr;
    }
    return tex;
}

std::shared_ptr<RenderTexture> loadRenderTexture(const std::string& path) {
    std::string file = Resources::findFile(path, {".rt.json"});
    nlohmann::json j;
    if (file.empty() || !readJson(file, j)) {
        Log::info("Render texture \"" + path + "\" not found");
        return nullptr;
    }
    // A missing key gives 512 pixels or a depth buffer. A side outside 1 to 16384 is refused by
    // the RenderTexture constructor, which then falls back to 1 x 1.
    int w = j.value("width", 512), h = j.value("height", 512);
    auto rt = std::make_shared<RenderTexture>(w, h, j.value("depth", true));
    rt->name = path;
    return rt;
}

std::shared_ptr<Texture> loadAnyTexture(const std::string& path) {
    // The .rt.json is looked for first, so a render texture wins over a picture of the same path.
    // Loading under the concrete type makes a request for a plain Texture take the same route as a
    // request for that type.
    if (!Resources::findFile(path, {".rt.json"}).empty())
        return Resources::load<RenderTexture>(path);
    return Resources::load<Texture2D>(path);
}

// Reads the first n numbers and ignores further ones. On failure `out` may be partly written: [1,
// "x"] with n = 2 stores the 1 and then returns false, so callers use `out` only after true.
bool jsonFloats(const nlohmann::json& j, float* out, size_t n) {
    if (!j.is_array() || j.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number())
            return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

// Only a missing file or one that is not a JSON object fails the load. Every key is optional; an
// absent one, or one of the wrong type, is passed over and leaves what the new Material started
// with.
std::shared_ptr<Material> loadMaterial(const std::string& path) {
    std::string file = Resources::findFile(path, {".mat.json"});
    nlohmann::json j;
    if (file.empty()) {
        Log::info("Material \"" + path + "\" not found");
        return nullptr;
    }
    if (!readJson(file, j)) {
        Log::info("Material \"" + path + "\" is not a JSON object");
        return nullptr;
    }
    Shader* shader = nullptr;
    if (j.contains("shader") && j["shader"].is_string())
        shader = Shader::find(j["shader"].get<std::string>());
    auto m = std::make_shared<Material>(shader);
    m->name = path;
    if (j.contains("mainTexture") && j["mainTexture"].is_string())
        m->mainTexture = loadAnyTexture(j["mainTexture"].get<std::string>());
    // Shared by color, offset and scale; each uses only the entries jsonFloats has just filled,
    // apart from the alpha, which is preset.
    float v[4] = {1, 1, 1, 1};
    if (j.contains("color")) {
        v[3] = 1;
        // Three numbers are enough: [1, 0.5, 0] keeps the preset alpha of 1. A shorter list still
        // asks for three, so it fails and is logged.
        if (jsonFloats(j["color"], v, j["color"].size() >= 4 ? 4 : 3))
            m->color = {v[0], v[1], v[2], v[3]};
        else
            Log::info("Material \"" + path + "\": \"color\" should be [r, g, b, a]");
    }
    if (j.contains("offset") && jsonFloats(j["offset"], v, 2))
        m->mainTextureOffset = {v[0], v[1]};
    if (j.contains("scale") && jsonFloats(j["scale"], v, 2))
        m->mainTextureScale = {v[0], v[1]};
    if (j.contains("renderQueue") && j["renderQueue"].is_number_integer())
        m->setRenderQueue(j["renderQueue"].get<int>());
    if (j.contains("floats") && j["floats"].is_object())
        for (auto& [k, val] : j["floats"].items())
            if (val.is_number())
                m->setFloat(k, val.get<float>());
    if (j.contains("vectors") && j["vectors"].is_object())
        for (auto& [k, val] : j["vectors"].items()) {
            // Takes two to four numbers and fills the rest from these defaults: [3, 4] becomes (3,
            // 4, 0, 1). Longer lists are cut to four. The size test is needed because jsonFloats
            // also accepts one number, or none for an empty list.
            float w[4] = {0, 0, 0, 1};
            if (jsonFloats(val, w, std::min<size_t>(val.size(), 4)) && val.size() >= 2)
                m->setVector(k, {w[0], w[1], w[2], w[3]});
        }
    if (j.contains("textures") && j["textures"].is_object())
        for (auto& [k, val] : j["textures"].items())
            if (val.is_string())
                m->setTexture(k, loadAnyTexture(val.get<std::string>()));
    return m;
}

// Bakes the meshes of all nodes into a single one in the model's own space, since a lone Mesh has
// no node tree to carry their placement. It parses the file itself and does not use ModelLoader's
// cache.
std::shared_ptr<Mesh> mergedModelMesh(const std::string& path) {
    std::string file = Resources::findFile(path, {".glb"});
    if (file.empty()) {
        Log::info("Mesh \"" + path + "\" not found");
        return nullptr;
    }
    ModelData model;
    std::string error;
    if (!loadGlb(file, model, error)) {
        Log::info("Mesh \"" + path + "\" could not be read: " + error);
        return nullptr;
    }
    std::vector<Mat4> world(model.nodes.size());
    std::vector<Vec3> pos, nrm;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        const NodeData& n = model.nodes[i];
        Mat4 local = Mat4::trs({n.translation[0], n.translation[1], n.translation[2]},
                               Quat{n.rotation[0], n.rotation[1], n.rotation[2], n.rotation[3]},
                               {n.scale[0], n.scale[1], n.scale[2]});
        // Needs each parent earlier in the list than its children, as its matrix must be finished
        // by now. The local matrix applies first, then the parent's: with a parent moved by (1, 0,
        // 0) and a child by (0, 2, 0), the child's origin lands at (1, 2, 0).
        world[i] = n.parent >= 0 ? world[n.parent] * local : local;
        // Normals need the inverse transpose to stay perpendicular under uneven scale. With scale
        // (2, 1, 1) the surface direction (1, -1, 0) becomes (2, -1, 0) and the normal (1, 1, 0)
        // becomes (0.5, 1, 0): their dot product is still 0. The length is restored by normalising
        // below.
        Mat4 normalM = world[i].inverse().transposed();
        // A node's indices count from its own first vertex, so they are shifted by the vertices
        // already merged: after a first node of 24 vertices, index 0 of the second becomes 24.
        auto base = static_cast<uint32_t>(pos.size());
        for (size_t v = 0; v < n.mesh.positions.size(); ++v) {
            auto& p = n.mesh.positions[v];
            pos.push_back(world[i].transformPoint({p[0], p[1], p[2]}));
            // Missing normals and UVs are filled in, so all three vertex lists keep the same
            // length and one index fits them all.
            Vec3 nn = v < n.mesh.normals.size()
                          ? Vec3{n.mesh.normals[v][0], n.mesh.normals[v][1], n.mesh.normals[v][2]}
                          : Vec3::up();
            nrm.push_back(normalM.transformVector(nn).normalized());
            uv.push_back(v < n.mesh.uvs.size() ? Vec2{n.mesh.uvs[v][0], n.mesh.uvs[v][1]} : Vec2{});
        }
        for (uint32_t k : n.mesh.indices)
            idx.push_back(base + k);
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->name = path;
    mesh->setPositions(std::move(pos));
    mesh->setNormals(std::move(nrm));
    mesh->setUVs(std::move(uv));
    mesh->setIndices(std::move(idx));
    return mesh;
}

std::shared_ptr<Mesh> loadMesh(const std::string& path) {
    // The built-in shapes are matched by exact name before any file lookup, so a model file at
    // such a path is not reached.
    if (path == "Builtin/Cube")
        return Mesh::cube();
    if (path == "Builtin/Sphere")
        return Mesh::sphere();
    if (path == "Builtin/Quad")
        return Mesh::quad();
    if (path == "Builtin/Plane")
        return Mesh::plane();
    return mergedModelMesh(path);
}

} // namespace

void registerRenderTypes() {
    Resources::setLoader<Texture2D>(loadTexture2D);
    Resources::setLoader<RenderTexture>(loadRenderTexture);
    // The base type has a loader of its own, so a path asked for as a Texture may name either a
    // picture or a render texture.
    Resources::setLoader<Texture>(loadAnyTexture);
    Resources::setLoader<Material>(loadMaterial);
    Resources::setLoader<Mesh>(loadMesh);

    TypeRegistry& reg = TypeRegistry::instance();
    // The strings are the keys scene files use, so a string must stay as it is when its member is
    // renamed. clearFlags is read by the codec in RenderFieldCodecs.h, which is why that header is
    // included here.
    reg.add<Camera>("Camera")
        .field("orthographic", &Camera::orthographic)
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("viewport", &Camera::viewport)
        .field("depth", &Camera::depth)
        .field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("cullingMask", &Camera::cullingMask)
        .field("targetTexture", &Camera::targetTexture)
        .field("skybox", &Camera::skybox)
        .field("backgroundTexture", &Camera::backgroundTexture);
    reg.add<MeshRenderer>("MeshRenderer")
        .field("mesh", &MeshRenderer::mesh)
        .field("materials", &MeshRenderer::materials);
    reg.add<ModelInstance>("ModelInstance")
        .field("model", &ModelInstance::model)
        .field("material", &ModelInstance::material);
    reg.add<AmbientLight>("AmbientLight").field("color", &AmbientLight::color);
    reg.add<Light>("Light")
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("cullingMask", &Light::cullingMask);
}

} // namespace bv
