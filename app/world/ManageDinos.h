#pragma once
// Shows the dinosaurs the child owns when the world starts; the others stay hidden.

#include <vector>

#include "content/dinos/DinoContent.h"
#include "engine/core/Component.h"

namespace brimvale {

class ManageDinos : public bv::Component {
public:
    std::vector<bv::GameObject*> Dinos =
        std::vector<bv::GameObject*>(brimvale::DinoSpeciesCount, nullptr);
    std::vector<bv::Transform*> transformDinos =
        std::vector<bv::Transform*>(brimvale::DinoSpeciesCount, nullptr);

    void start() override;
    void SetDinosTransform();
};

} // namespace brimvale
