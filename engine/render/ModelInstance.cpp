/*
 * Builds the named model under this object, then copies the object's layer down the whole tree;
 * once a root exists, a further awake does nothing.
 */
#include "engine/render/ModelInstance.h"

#include "engine/core/GameObject.h"
#include "engine/render/ModelLoader.h"

namespace bv {
namespace {
void setLayerBelow(GameObject& obj, int layer) {
    obj.setLayer(layer);
    for (Transform* child : obj.transform().children())
        setLayerBelow(child->gameObject(), layer);
}
} // namespace

void ModelInstance::awake() {
    if (root_ || model.empty())
        return;
    root_ = ModelLoader::instantiate(model, &transform(), material);
    if (root_)
        setLayerBelow(*root_, gameObject().layer());
}

} // namespace bv
