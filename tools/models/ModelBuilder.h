#pragma once
// Builds a species' 3D model from its side-view description: every shape becomes a closed mesh
// in its part's node, and every vertex takes as texture coordinate the page pixel its point of the
// body is drawn on (the side projection, both flanks from the same drawing). Deterministic.

#include "engine/model/ModelData.h"

#include <string>

namespace bv::models {

class ModelBuilder {
public:
    // The model of dino index `index`; skinImage is stored as the model's default skin.
    static ModelData build(int index, const std::string& skinImage = "");

    // Page pixel (x right, y down) to texture coordinate (v up), as ModelData.h describes.
    static std::array<float, 2> pageToUv(float x, float y);
};

} // namespace bv::models
