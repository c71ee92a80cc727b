#pragma once
// Reading and writing models as glTF 2.0 binary (.glb). A file that is missing, truncated or
// inconsistent (bad header, accessors outside their buffers, indices past the vertices, a node
// tree with cycles) is refused with a plain error text; nothing in it can crash the reader.

#include "engine/model/ModelData.h"

#include <string>
#include <vector>

namespace bv {

bool loadGlb(const std::string& path, ModelData& out, std::string& error);
bool loadGlbFromMemory(const std::vector<unsigned char>& bytes, ModelData& out, std::string& error);

// Encodes a model; the same model always gives the same bytes.
bool encodeGlb(const ModelData& model, std::vector<unsigned char>& bytes, std::string& error);
bool saveGlb(const std::string& path, const ModelData& model, std::string& error);

} // namespace bv
