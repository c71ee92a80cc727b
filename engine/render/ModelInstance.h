#pragma once
// A model placed by a scene file: when its object first wakes, the model's node tree is built
// under it (ModelLoader), every node on the object's layer, so that animators on the object find
// the model's parts by name. All instances with the same material share it, so a texture put on
// the material shows on each of them.
//
//   {"type": "ModelInstance", "model": "Dinos/05_Triceratops", "material": "Skins/05"}
//
// A missing or broken model leaves the object empty (after the loader's log line).

#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace bv {

class Material;

class ModelInstance : public Component {
public:
    std::string model;                  // resource path of the .glb, without extension
    std::shared_ptr<Material> material; // null: the model's own skin material

    void awake() override;
    // The top object of the built model; null before awake or when the model could not be read.
    GameObject* modelRoot() const { return root_; }

private:
    GameObject* root_ = nullptr;
};

} // namespace bv
