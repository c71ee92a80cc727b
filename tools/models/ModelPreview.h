#pragma once
// A software picture of a model, skinned with a page image: for looking at models without a GPU.

#include "engine/model/ModelData.h"

namespace cv {
class Mat;
}

namespace bv::models {

class ModelPreview {
public:
    // Orthographic view along `direction` (from the camera toward the model, engine axes),
    // `size` pixels square, lit from the camera's upper left; `skin` is a top-down BGR page image.
    static cv::Mat render(const ModelData& model, const cv::Mat& skin,
                          std::array<float, 3> direction, int size);
};

} // namespace bv::models
