/*
 * Instantiates the named model as a child on awake and resets its local pose, so the owning
 * object's transform alone places it.
 */
#include "app/stage/StageModel.h"

#include "engine/render/ModelLoader.h"

namespace brimvale {

void StageModel::awake() {
    if (model.empty())
        return;
    if (bv::GameObject* parts = bv::ModelLoader::instantiate(model, &transform())) {
        parts->transform().setLocalPosition({0, 0, 0});
        parts->transform().setLocalRotation(bv::Quat::identity());
        parts->transform().setLocalScale({1, 1, 1});
    }
}

} // namespace brimvale
