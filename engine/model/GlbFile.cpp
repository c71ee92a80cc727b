/*
 * Converts models between ModelData and glTF binary, in both directions. Loading checks the
 * header, lets tinygltf parse the bytes, then orders the nodes parents first, reads each one's
 * transform and mesh, and hands the model over only once everything has succeeded. Saving checks
 * each node, appends the mesh arrays to one shared buffer, encodes the whole and writes it to
 * disk. Both ways apply the same three changes, X mirrored, winding swapped and v flipped, and
 * each of these undoes itself when applied again. Failures return false with a text in error.
 */
#include "engine/model/GlbFile.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace bv {

namespace {

// 512 MiB, or 536,870,912 bytes, which also fits the 32-bit length that tinygltf takes.
constexpr size_t MaxFileBytes = size_t(512) << 20;

// glTF is right-handed with -X right; ours is left-handed with +X right: mirror X.
std::array<float, 3> mirrorX(std::array<float, 3> v) {
    return {-v[0], v[1], v[2]};
}
// Mirroring X keeps the axis's x and negates its y and z, with w unchanged. A quarter turn about
// Y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707), the same turn the other way. Applying it
// twice gives the input back, so reading and writing share it.
std::array<float, 4> mirrorRotation(std::array<float, 4> q) {
    return {q[0], -q[1], -q[2], q[3]};
}

// ---------------------------------------------------------------- writing

bool keepImageUri(const std::string*, const std::string*, const tinygltf::Image*, bool,
                  std::string*, void*) {
    return false; // nothing is embedded: the image stays a reference by uri
}

// Copies the items to the end of buffer 0 and returns the index of the new view. Buffer 0 must
// already exist. T has to be plain packed data, since its bytes are copied as they lie in memory.
template <typename T> int appendView(tinygltf::Model& m, const std::vector<T>& items, int target) {
    auto& data = m.buffers[0].data;
    // Padding comes before the offset is taken, so each view starts on a multiple of four, as glTF
    // requires for float and 32-bit data. With 10 bytes present, two zeros are added and the view
    // starts at 12.
    while (data.size() % 4)
        data.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = data.size();
    view.byteLength = items.size() * sizeof(T);
    view.target = target;
    const auto* raw = reinterpret_cast<const unsigned char*>(items.data());
    data.insert(data.end(), raw, raw + view.byteLength);
    m.bufferViews.push_back(view);
    return int(m.bufferViews.size() - 1);
}

// Describes a whole view as count elements and returns the accessor's index. Pushing may
// reallocate m.accessors, so references into it do not survive this call.
int appendAccessor(tinygltf::Model& m, int view, int componentType, int type, size_t count) {
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = componentType;
    a.type = type;
    a.count = count;
    m.accessors.push_back(a);
    return int(m.accessors.size() - 1);
}

// Writes a node's mesh as one glTF mesh with a single primitive and returns its index. The arrays
// are converted into copies first, so the node itself stays unchanged.
int appendMesh(tinygltf::Model& m, const NodeData& node) {
    const MeshData& mesh = node.mesh;
    std::vector<std::array<float, 3>> pos, nrm;
    std::vector<std::array<float, 2>> uv;
    std::vector<uint32_t> idx(mesh.indices.size());
    for (const auto& p : mesh.positions)
        pos.push_back(mirrorX(p));
    for (const auto& n : mesh.normals)
        nrm.push_back(mirrorX(n));
    for (const auto& t : mesh.uvs)
        uv.push_back({t[0], 1.0f - t[1]});
    // mirroring turns the winding, glTF wants counter-clockwise front faces
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        // Swapping the last two corners reverses the winding: (0, 1, 2) is written as (0, 2, 1).
        idx[i] = mesh.indices[i];
        idx[i + 1] = mesh.indices[i + 2];
        idx[i + 2] = mesh.indices[i + 1];
    }
    tinygltf::Primitive prim;
    prim.mode = TINYGLTF_MODE_TRIANGLES;
    int posAcc = appendAccessor(m, appendView(m, pos, TINYGLTF_TARGET_ARRAY_BUFFER),
                                TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, pos.size());
    // glTF requires minimum and maximum on position accessors. They are taken over the mirrored
    // positions, the ones the file holds. This reference must not be used past the loop below,
    // because the next appendAccessor may move the vector.
    auto& acc = m.accessors[size_t(posAcc)];
    // Starting from the opposite extremes lets the first vertex set both bounds.
    acc.minValues = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::max()};
    acc.maxValues = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                     -std::numeric_limits<double>::max()};
    for (const auto& p : pos) {
        for (int k = 0; k < 3; ++k) {
            acc.minValues[size_t(k)] = std::min(acc.minValues[size_t(k)], double(p[size_t(k)]));
            acc.maxValues[size_t(k)] = std::max(acc.maxValues[size_t(k)], double(p[size_t(k)]));
        }
    }
    prim.attributes["POSITION"] = posAcc;
    // An attribute must have one entry per position to be written. encodeGlb has already refused
    // meshes where the lengths differ.
    if (nrm.size() == pos.size()) {
        prim.attributes["NORMAL"] =
            appendAccessor(m, appendView(m, nrm, TINYGLTF_TARGET_ARRAY_BUFFER),
                           TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, nrm.size());
    }
    if (uv.size() == pos.size()) {
        prim.attributes["TEXCOORD_0"] =
            appendAccessor(m, appendView(m, uv, TINYGLTF_TARGET_ARRAY_BUFFER),
                           TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, uv.size());
    }
    prim.indices =
        appendAccessor(m, appendView(m, idx, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                       TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, idx.size());
    // encodeGlb puts exactly one material in the model, so index 0 is the one each mesh uses.
    prim.material = 0;
    tinygltf::Mesh gm;
    gm.name = node.name;
    gm.primitives.push_back(prim);
    m.meshes.push_back(gm);
    return int(m.meshes.size() - 1);
}

// ---------------------------------------------------------------- reading

bool noImageDecode(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                   const unsigned char*, int, void*) {
    return true; // the skin is loaded by the renderer from the uri, never from inside the model
}
// This and the three callbacks below replace tinygltf's own file access and touch no file, so a
// model has to carry its geometry itself.
bool noFileExists(const std::string&, void*) {
    return false;
}
std::string samePath(const std::string& path, void*) {
    return path;
}
bool noFileRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    if (err)
        *err += "external file refused: " + path + "\n";
    return false;
}
bool noFileWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
    return false;
}

// A checked window onto an accessor's bytes: element i starts at base + stride * i, for i below
// count. It points into the tinygltf model's buffer and is valid only while that model lives
// unchanged.
struct AccessorView {
    const unsigned char* base = nullptr;
    size_t stride = 0;
    size_t count = 0;
};

// Size of one component in bytes, for the types this reader accepts. Others give 0, but
// viewAccessor turns those away before it asks.
size_t componentBytes(int type) {
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return 1;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return 4;
    default:
        return 0;
    }
}

// Checks an accessor against its buffer; fills `view` so every element can be read safely.
bool viewAccessor(const tinygltf::Model& m, int index, int componentType, int type,
                  AccessorView& view, std::string& error) {
    // Accessor, view and buffer numbers all come from the file, so each is range checked before it
    // is used as an index.
    if (index < 0 || size_t(index) >= m.accessors.size()) {
        error = "accessor " + std::to_string(index) + " does not exist";
        return false;
    }
    const auto& a = m.accessors[size_t(index)];
    // A sparse accessor keeps replacement values apart from its base data, and a plain base and
    // stride cannot describe that.
    if (a.sparse.isSparse) {
        error = "sparse accessor " + std::to_string(index) + " is not supported";
        return false;
    }
    // Asking for unsigned int scalars means an index list, where glTF also allows 8-bit and 16-bit
    // values. These pass here and readIndices widens them. Other requests need an exact match.
    bool indexType =
        type == TINYGLTF_TYPE_SCALAR && componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    bool componentOk = indexType ? (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                                    a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
                                    a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
                                 : a.componentType == componentType;
    if (!componentOk || a.type != type) {
        error = "accessor " + std::to_string(index) + " has an unexpected type";
        return false;
    }
    if (a.bufferView < 0 || size_t(a.bufferView) >= m.bufferViews.size()) {
        error = "accessor " + std::to_string(index) + " has no buffer view";
        return false;
    }
    const auto& bv = m.bufferViews[size_t(a.bufferView)];
    if (bv.buffer < 0 || size_t(bv.buffer) >= m.buffers.size()) {
        error = "buffer view " + std::to_string(a.bufferView) + " has no buffer";
        return false;
    }
    const auto& data = m.buffers[size_t(bv.buffer)].data;
    size_t elem = componentBytes(a.componentType) *
                  size_t(tinygltf::GetNumComponentsInType(uint32_t(a.type)));
    // A stride of 0 means tightly packed: float triples then lie 12 bytes apart. The component
    // type was narrowed above, so elem is not zero, and neither is the stride used as a divisor
    // below.
    size_t stride = bv.byteStride ? bv.byteStride : elem;
    // The offset is compared first, so the subtraction after it cannot wrap below zero.
    bool fits = bv.byteOffset <= data.size() && bv.byteLength <= data.size() - bv.byteOffset &&
                stride >= elem;
    if (fits && a.count > 0) {
        // The last element needs only its own size, not a full stride. Three float triples with a
        // stride of 16 and offset 0 need 16 * 2 + 12 = 44 bytes, not 48. The count is compared by
        // division before the product is formed.
        size_t need = a.byteOffset;
        fits = a.count - 1 <= (std::numeric_limits<size_t>::max() - need - elem) / stride;
        if (fits)
            need += stride * (a.count - 1) + elem;
        fits = fits && need <= bv.byteLength;
    }
    if (!fits) {
        error = "accessor " + std::to_string(index) + " reaches outside its buffer";
        return false;
    }
    view.base = data.data() + bv.byteOffset + a.byteOffset;
    view.stride = stride;
    view.count = a.count;
    return true;
}

// Copies N floats out of element i, which must be below v.count as nothing is checked here. memcpy
// is used because the file's offsets need not be aligned for float.
template <size_t N> std::array<float, N> readFloats(const AccessorView& v, size_t i) {
    std::array<float, N> out;
    std::memcpy(out.data(), v.base + v.stride * i, sizeof(float) * N);
    return out;
}

// The primitive's triangle corners as vertex numbers of the primitive; without an index list,
// every vertex once in order.
bool readIndices(const tinygltf::Model& m, const tinygltf::Primitive& prim, size_t vertexCount,
                 std::vector<uint32_t>& local, std::string& error) {
    // The cast is lossless: readPrimitive has already made sure that the vertex count fits in 32
    // bits.
    if (prim.indices < 0) {
        local.resize(vertexCount);
        for (size_t i = 0; i < vertexCount; ++i)
            local[i] = uint32_t(i);
        return true;
    }
    AccessorView idx;
    if (!viewAccessor(m, prim.indices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                      idx, error))
        return false;
    // viewAccessor accepts three index widths, so the stored type decides how many bytes to read
    // per element.
    int ct = m.accessors[size_t(prim.indices)].componentType;
    local.resize(idx.count);
    for (size_t i = 0; i < idx.count; ++i) {
        const unsigned char* p = idx.base + idx.stride * i;
        uint32_t v = 0;
        if (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
            v = *p;
        } else if (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            uint16_t s;
            std::memcpy(&s, p, 2);
            v = s;
        } else {
            std::memcpy(&v, p, 4);
        }
        // Checked against this primitive's own vertices, before the caller adds its base.
        // Otherwise a bad index could land on another primitive's vertices and go unnoticed.
        if (v >= vertexCount) {
            error = "a triangle refers to vertex " + std::to_string(v) + " of " +
                    std::to_string(vertexCount);
            return false;
        }
        local[i] = v;
    }
    return true;
}

// Appends one primitive to mesh, so a node's primitives end up merged into one vertex list and one
// index list. A failure may leave mesh partly filled; convert then drops the whole result.
bool readPrimitive(const tinygltf::Model& m, const tinygltf::Primitive& prim, MeshData& mesh,
                   std::string& error) {
    // A mode of -1 is one left unset, and glTF's default is triangles.
    if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
        error = "only triangle meshes are supported";
        return false;
    }
    auto posIt = prim.attributes.find("POSITION");
    if (posIt == prim.attributes.end()) {
        error = "a mesh has no positions";
        return false;
    }
    AccessorView pos, nrm, uv;
    if (!viewAccessor(m, posIt->second, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, pos,
                      error))
        return false;
    auto nIt = prim.attributes.find("NORMAL");
    bool hasNormals = nIt != prim.attributes.end();
    if (hasNormals && !viewAccessor(m, nIt->second, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                    TINYGLTF_TYPE_VEC3, nrm, error)) {
        return false;
    }
    auto tIt = prim.attributes.find("TEXCOORD_0");
    bool hasUvs = tIt != prim.attributes.end();
    if (hasUvs && !viewAccessor(m, tIt->second, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2,
                                uv, error)) {
        return false;
    }
    // The vertex loop reads all attributes with the same i, so a shorter array would be read past
    // its end.
    if ((hasNormals && nrm.count != pos.count) || (hasUvs && uv.count != pos.count)) {
        error = "mesh attributes differ in length";
        return false;
    }
    // Vertices already in the mesh shift this primitive's indices. If an earlier primitive brought
    // 4 vertices, its index 2 is stored as 6. The sum has to fit in 32 bits, hence the size test.
    size_t base = mesh.positions.size();
    if (pos.count > size_t(std::numeric_limits<uint32_t>::max()) - base) {
        error = "mesh too large";
        return false;
    }
    std::vector<uint32_t> local;
    if (!readIndices(m, prim, pos.count, local, error))
        return false;
    // The triangle loop below takes corners three at a time and reads i + 2. This also catches a
    // primitive without an index list whose vertex count does not divide by three.
    if (local.size() % 3) {
        error = "a mesh's index count is not a multiple of three";
        return false;
    }
    for (size_t i = 0; i < pos.count; ++i) {
        auto p = readFloats<3>(pos, i);
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
            error = "a vertex position is not a finite number";
            return false;
        }
        mesh.positions.push_back(mirrorX(p));
        // Meshes without normals get straight up, which mirroring X would not change. The arrays
        // must stay equally long, as encodeGlb insists on it when the model is saved again.
        mesh.normals.push_back(hasNormals ? mirrorX(readFloats<3>(nrm, i))
                                          : std::array<float, 3>{0, 1, 0});
        auto t = hasUvs ? readFloats<2>(uv, i) : std::array<float, 2>{0, 0};
        mesh.uvs.push_back({t[0], 1.0f - t[1]});
    }
    // The last two corners trade places because mirroring X reversed the winding.
    for (size_t i = 0; i < local.size(); i += 3) {
        mesh.indices.push_back(uint32_t(base) + local[i]);
        mesh.indices.push_back(uint32_t(base) + local[i + 2]);
        mesh.indices.push_back(uint32_t(base) + local[i + 1]);
    }
    return true;
}

// Translation, rotation and scale from a column-major affine matrix without shear.
void decompose(const std::vector<double>& mat, NodeData& node) {
    // In column-major order the fourth column, elements 12 to 14, is the translation. The result
    // is still in glTF's frame; readNode mirrors it afterwards.
    node.translation = {float(mat[12]), float(mat[13]), float(mat[14])};
    // Each scale factor is the length of one of the first three columns, so it comes out
    // non-negative.
    double sx = std::sqrt(mat[0] * mat[0] + mat[1] * mat[1] + mat[2] * mat[2]);
    double sy = std::sqrt(mat[4] * mat[4] + mat[5] * mat[5] + mat[6] * mat[6]);
    double sz = std::sqrt(mat[8] * mat[8] + mat[9] * mat[9] + mat[10] * mat[10]);
    node.scale = {float(sx), float(sy), float(sz)};
    // A vanishing axis would mean dividing by about zero below and leaves no direction to recover.
    // The rotation then keeps the identity from NodeData.
    if (sx < 1e-12 || sy < 1e-12 || sz < 1e-12)
        return;
    // Dividing each column by its length leaves the pure rotation, stored as r[row][column].
    double r[3][3] = {{mat[0] / sx, mat[4] / sy, mat[8] / sz},
                      {mat[1] / sx, mat[5] / sy, mat[9] / sz},
                      {mat[2] / sx, mat[6] / sy, mat[10] / sz}};
    // The quaternion is built from whichever component is large enough to divide by. With a
    // positive trace that is w. A quarter turn about Y has trace 1, so s = 2.828, w = 0.707 and y
    // = (1 + 1) / 2.828 = 0.707.
    double tr = r[0][0] + r[1][1] + r[2][2];
    double x, y, z, w;
    if (tr > 0) {
        double s = std::sqrt(tr + 1.0) * 2;
        w = 0.25 * s, x = (r[2][1] - r[1][2]) / s, y = (r[0][2] - r[2][0]) / s,
        z = (r[1][0] - r[0][1]) / s;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        // A half turn about X has diagonal (1, -1, -1) and trace -1, so w is 0 and cannot be the
        // divisor. Here s = 4 and x = 1. The two branches below do the same for y and z.
        double s = std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]) * 2;
        w = (r[2][1] - r[1][2]) / s, x = 0.25 * s, y = (r[0][1] + r[1][0]) / s,
        z = (r[0][2] + r[2][0]) / s;
    } else if (r[1][1] > r[2][2]) {
        double s = std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]) * 2;
        w = (r[0][2] - r[2][0]) / s, x = (r[0][1] + r[1][0]) / s, y = 0.25 * s,
        z = (r[1][2] + r[2][1]) / s;
    } else {
        double s = std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]) * 2;
        w = (r[1][0] - r[0][1]) / s, x = (r[0][2] + r[2][0]) / s, y = (r[1][2] + r[2][1]) / s,
        z = 0.25 * s;
    }
    node.rotation = {float(x), float(y), float(z), float(w)};
}

// Each node's parent, and the nodes breadth first from the roots so that parents come first.
// False on a child that is out of range, its own parent or someone else's child, or a cycle.
bool orderNodes(const tinygltf::Model& m, std::vector<int>& parent, std::vector<int>& order,
                std::string& error) {
    const size_t n = m.nodes.size();
    parent.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        for (int c : m.nodes[i].children) {
            // The parent test also refuses a child listed twice by the same node. With at most one
            // parent each, no node can enter order twice, so the walk below ends.
            if (c < 0 || size_t(c) >= n || size_t(c) == i || parent[size_t(c)] != -1) {
                error = "node " + std::to_string(i) + " has an invalid child " + std::to_string(c);
                return false;
            }
            parent[size_t(c)] = int(i);
        }
    }
    // a cycle leaves nodes unreached
    order.clear();
    // Roots are the nodes nobody lists as a child; the file's scenes are not consulted.
    for (size_t i = 0; i < n; ++i) {
        if (parent[i] == -1)
            order.push_back(int(i));
    }
    // The list grows while it is walked, so the loop uses an index and asks for the size each
    // time.
    for (size_t k = 0; k < order.size(); ++k) {
        for (int c : m.nodes[size_t(order[k])].children)
            order.push_back(c);
    }
    // Nodes on a cycle all have a parent, so none is a root and none is reached. If node 0 stands
    // alone while 1 and 2 are each other's child, order holds 1 entry against 3 nodes.
    if (order.size() != n) {
        error = "the node tree has a cycle";
        return false;
    }
    return true;
}

// One node's transform (mirrored into the engine's handedness) and its mesh.
bool readNode(const tinygltf::Model& m, const tinygltf::Node& g, NodeData& node,
              std::string& error) {
    node.name = g.name;
    // The matrix comes first, so separate translation, rotation or scale values replace its parts
    // where a file has both. Parts given by neither keep the defaults in NodeData.
    if (g.matrix.size() == 16) {
        decompose(g.matrix, node);
    } else if (!g.matrix.empty()) {
        error = "node \"" + g.name + "\" has a malformed matrix";
        return false;
    }
    if ((!g.translation.empty() && g.translation.size() != 3) ||
        (!g.rotation.empty() && g.rotation.size() != 4) ||
        (!g.scale.empty() && g.scale.size() != 3)) {
        error = "node \"" + g.name + "\" has a malformed transform";
        return false;
    }
    if (g.translation.size() == 3)
        node.translation = {float(g.translation[0]), float(g.translation[1]),
                            float(g.translation[2])};
    if (g.rotation.size() == 4) {
        node.rotation = {float(g.rotation[0]), float(g.rotation[1]), float(g.rotation[2]),
                         float(g.rotation[3])};
    }
    if (g.scale.size() == 3)
        node.scale = {float(g.scale[0]), float(g.scale[1]), float(g.scale[2])};
    // Mirrored once here, after both sources have been read in glTF's frame. Scale needs no
    // change, since mirroring X leaves factors along the axes as they are.
    node.translation = mirrorX(node.translation);
    node.rotation = mirrorRotation(node.rotation);
    if (g.mesh < 0)
        return true;
    if (size_t(g.mesh) >= m.meshes.size()) {
        error = "node \"" + g.name + "\" refers to a missing mesh";
        return false;
    }
    // readPrimitive appends, so all primitives of the mesh share the node's single MeshData.
    for (const auto& prim : m.meshes[size_t(g.mesh)].primitives) {
        if (!readPrimitive(m, prim, node.mesh, error)) {
            error = "node \"" + g.name + "\": " + error;
            return false;
        }
    }
    return true;
}

// Builds the engine's model from the parsed one. Work happens in a local result and out is
// assigned last, so a failed load leaves the caller's model as it was.
bool convert(const tinygltf::Model& m, ModelData& out, std::string& error) {
    std::vector<int> parent, order;
    if (!orderNodes(m, parent, order, error))
        return false;
    const size_t n = order.size();
    // Maps a node's number in the file to its place in the result. If node 2 is the root with
    // children 0 and 1, order is 2, 0, 1 and newIndex is 1, 2, 0, so both children get parent 0.
    std::vector<int> newIndex(n, -1);
    for (size_t k = 0; k < n; ++k)
        newIndex[size_t(order[k])] = int(k);

    ModelData result;
    result.nodes.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const size_t from = size_t(order[k]);
        NodeData& node = result.nodes[k];
        node.parent = parent[from] < 0 ? -1 : newIndex[size_t(parent[from])];
        if (!readNode(m, m.nodes[from], node, error))
            return false;
    }
    // Only the first material's base colour texture is followed. The skin is optional: a reference
    // that leads nowhere leaves skinImage empty and does not fail the load.
    if (!m.materials.empty()) {
        int tex = m.materials[0].pbrMetallicRoughness.baseColorTexture.index;
        if (tex >= 0 && size_t(tex) < m.textures.size()) {
            int src = m.textures[size_t(tex)].source;
            if (src >= 0 && size_t(src) < m.images.size())
                result.skinImage = m.images[size_t(src)].uri;
        }
    }
    out = std::move(result);
    return true;
}

} // namespace

// Builds a tinygltf model in memory and serialises it. bytes is assigned only at the end, so a
// failure leaves it unchanged.
bool encodeGlb(const ModelData& model, std::vector<unsigned char>& bytes, std::string& error) {
    tinygltf::Model m;
    m.asset.version = "2.0";
    m.asset.generator = "Brimvale";
    // appendView writes into buffer 0, so it has to exist before the first mesh is added.
    m.buffers.resize(1);
    tinygltf::Material mat;
    mat.name = "Skin";
    mat.pbrMetallicRoughness.metallicFactor = 0.0;
    mat.pbrMetallicRoughness.roughnessFactor = 1.0;
    // Image, sampler and texture are added together, one of each, which is why they refer to each
    // other by index 0. Without a skin the material has no texture.
    if (!model.skinImage.empty()) {
        tinygltf::Image img;
        img.uri = model.skinImage;
        img.mimeType = "image/png";
        m.images.push_back(img);
        tinygltf::Sampler sampler;
        sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
        sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
        sampler.wrapS = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
        sampler.wrapT = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
        m.samplers.push_back(sampler);
        tinygltf::Texture tex;
        tex.source = 0;
        tex.sampler = 0;
        m.textures.push_back(tex);
        mat.pbrMetallicRoughness.baseColorTexture.index = 0;
    }
    m.materials.push_back(mat);

    tinygltf::Scene scene;
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        const NodeData& node = model.nodes[i];
        // A parent must already be in m.nodes, because its child list is extended below. Node 3
        // may name 0 to 2, or -1 as a root.
        if (node.parent >= int(i) || node.parent < -1) {
            error = "node \"" + node.name + "\" comes before its parent";
            return false;
        }
        if (node.mesh.positions.size() != node.mesh.normals.size() ||
            node.mesh.positions.size() != node.mesh.uvs.size()) {
            error = "node \"" + node.name + "\" has attributes of different lengths";
            return false;
        }
        tinygltf::Node g;
        g.name = node.name;
        auto t = mirrorX(node.translation);
        auto r = mirrorRotation(node.rotation);
        g.translation = {t[0], t[1], t[2]};
        g.rotation = {r[0], r[1], r[2], r[3]};
        g.scale = {node.scale[0], node.scale[1], node.scale[2]};
        // A mesh counts as empty when it has no indices, so vertices without triangles are not
        // written.
        if (!node.mesh.empty())
            g.mesh = appendMesh(m, node);
        m.nodes.push_back(g);
        // Each node is pushed in turn and keeps its number from the model, so i is valid as a
        // reference. It is listed once, either as a scene root or under its parent.
        if (node.parent < 0) {
            scene.nodes.push_back(int(i));
        } else {
            m.nodes[size_t(node.parent)].children.push_back(int(i));
        }
    }
    m.scenes.push_back(scene);
    m.defaultScene = 0;
    // Rounds the buffer up to a multiple of four, as glTF requires of binary chunks: 10 bytes
    // become 12, and 12 stay 12.
    m.buffers[0].data.resize((m.buffers[0].data.size() + 3) & ~size_t(3), 0);

    tinygltf::TinyGLTF writer;
    writer.SetImageWriter(keepImageUri, nullptr);
    std::ostringstream stream;
    if (!writer.WriteGltfSceneToStream(&m, stream, false, true)) {
        error = "cannot encode the model";
        return false;
    }
    std::string s = stream.str();
    bytes.assign(s.begin(), s.end());
    return true;
}

// The model is encoded in full before the path is touched, so a model that is refused leaves an
// existing file alone.
bool saveGlb(const std::string& path, const ModelData& model, std::string& error) {
    std::vector<unsigned char> bytes;
    if (!encodeGlb(model, bytes, error))
        return false;
    std::string why;
    if (!writeFileDurably(path, bytes.data(), bytes.size(), why)) {
        error = "cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

bool loadGlbFromMemory(const std::vector<unsigned char>& bytes, ModelData& out,
                       std::string& error) {
    // Twenty bytes are the 12-byte file header and the first chunk's 8-byte header. The length is
    // tested first, so the magic and the version can be read without running past the end.
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0) {
        error = "not a glTF binary file";
        return false;
    }
    if (bytes.size() > MaxFileBytes) {
        error = "model file too large";
        return false;
    }
    uint32_t version;
    // The version is the 32-bit number right after the four magic bytes.
    std::memcpy(&version, bytes.data() + 4, 4);
    if (version != 2) {
        error = "glTF binary version " + std::to_string(version) + ", expected 2";
        return false;
    }
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(noImageDecode, nullptr);
    tinygltf::FsCallbacks fs{noFileExists, samePath, noFileRead, noFileWrite, nullptr};
    loader.SetFsCallbacks(fs);
    tinygltf::Model m;
    std::string err, warn;
    bool ok = false;
    // An exception from the parser becomes an ordinary failure: ok stays false and its text is
    // reported like any other.
    try {
        ok = loader.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(), unsigned(bytes.size()), "");
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (!ok) {
        // Parser messages may end in line breaks, which are trimmed because callers build the text
        // into a single line.
        while (!err.empty() && (err.back() == '\n' || err.back() == ' '))
            err.pop_back();
        error = err.empty() ? "the glTF content is invalid" : err;
        return false;
    }
    return convert(m, out, error);
}

// Adds the path to any error and logs it, which loadGlbFromMemory does not do. out changes only on
// success.
bool loadGlb(const std::string& path, ModelData& out, std::string& error) {
    std::vector<unsigned char> bytes;
    std::string why;
    if (!readFileLimited(path, MaxFileBytes, bytes, why)) {
        error = "cannot read " + path + ": " + why;
        Log::info("model: " + error);
        return false;
    }
    if (!loadGlbFromMemory(bytes, out, error)) {
        error = path + ": " + error;
        Log::info("model: " + error);
        return false;
    }
    return true;
}

} // namespace bv
