#pragma once
// The hologram viewer's coloring loader: one frame after the scene starts, every owned
// dinosaur's saved coloring becomes the main texture of its entry in `materials` (as long as the
// scene makes the list; dinosaurs beyond it are not loaded). InitMaterialsColor tints every
// entry with `color`, which stays transparent black. The materials outlive the scene (resources
// are shared), so when the scene closes they get back the textures they had: the colorings are
// not kept in memory while the child is elsewhere.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace bv {
class Material;
class Texture;
} // namespace bv

namespace brimvale {

class TextureManagerInHologram : public bv::Component {
public:
    std::vector<std::shared_ptr<bv::Material>> materials;
    std::vector<uint8_t> imageData; // bytes of the file read last

    void start() override;
    void onDestroy() override;
    bv::Routine WaitStart();
    void InitMaterialsColor();

private:
    bv::Color color{0, 0, 0, 0};
    // what each material showed before its coloring, by dino index
    std::vector<std::pair<size_t, std::shared_ptr<bv::Texture>>> replaced_;
};

} // namespace brimvale
