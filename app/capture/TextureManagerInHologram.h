#pragma once
// The hologram viewer's coloring loader: one frame after the scene starts, every owned
// dinosaur's saved coloring becomes the main texture of its entry in `materials` (as long as the
// scene makes the list; dinosaurs beyond it are not loaded). InitMaterialsColor tints every
// entry with `color`, which stays transparent black.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace bv {
class Material;
}

namespace brimvale {

class TextureManagerInHologram : public bv::Component {
public:
    std::vector<std::shared_ptr<bv::Material>> materials;
    std::vector<uint8_t> imageData; // bytes of the file read last

    void start() override;
    bv::Routine WaitStart();
    void InitMaterialsColor();

private:
    bv::Color color{0, 0, 0, 0};
};

} // namespace brimvale
