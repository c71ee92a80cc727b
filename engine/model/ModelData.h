#pragma once
// A model as plain data, independent of the renderer: a node tree of named parts with their rest
// transforms and meshes. The render layer turns it into game objects; the animator rotates the
// nodes about their origins, which sit at the joints.
//
// Conventions (the engine's): left-handed, +Y up, +Z forward, +X right; the dinosaur faces +Z and
// stands with its feet at y = 0.
// - A triangle (a, b, c) faces outward along cross(b - a, c - a), so it is wound clockwise when
//   seen from outside in this left-handed frame.
// - Texture coordinates have v up: u = x_page / width, v = 1 - y_page / height, where (x_page,
//   y_page) is the pixel of the 2000 x 1351 page image counted from its top-left. A texture whose
//   first row in memory is the image's BOTTOM row (as the capture builds it, and as OpenGL
//   expects) is sampled with (u, v) directly; to read a top-down image, use row (1 - v) * height.
// The .glb files hold glTF's own conventions (right-handed with -X right, counter-clockwise
// triangles, v down); loadGlb converts, so these structs always hold the engine's.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bv {

struct MeshData {
    std::vector<std::array<float, 3>> positions; // in the node's own frame
    std::vector<std::array<float, 3>> normals;   // unit length, one per position
    std::vector<std::array<float, 2>> uvs;       // one per position
    std::vector<uint32_t> indices;               // triangles, three per face

    bool empty() const { return indices.empty(); }
};

struct NodeData {
    std::string name;
    int parent = -1; // index into ModelData::nodes, always lower than this node's own index
    std::array<float, 3> translation{0, 0, 0};
    std::array<float, 4> rotation{0, 0, 0, 1}; // quaternion x, y, z, w
    std::array<float, 3> scale{1, 1, 1};
    MeshData mesh; // empty when the node only carries children
};

struct ModelData {
    std::vector<NodeData> nodes; // parents before children
    std::string skinImage;       // the default skin, relative to the model file; empty when none

    int find(const std::string& name) const {
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].name == name)
                return int(i);
        }
        return -1;
    }
};

} // namespace bv
