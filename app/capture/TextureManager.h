#pragma once
// The dinosaur world's coloring loader: one frame after the scene starts, every owned
// dinosaur's saved coloring becomes the main texture of its species' material and the front of
// its page in one of the two books (plant-eaters 0-9 on pages 1-10 of Grassbook, meat-eaters
// 10-19 on pages 1-10 of Meatbook). All files are decoded in that one frame, in parallel; a
// missing or unreadable file skips that dinosaur only. An uncolored page a coloring replaces is
// let go at once, and dropped from the resource cache when nothing else shows it; the pages
// still shown then are read (a deferred picture waits for this or its first draw).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace bv {
class Book;
class Material;
class Texture2D;
struct Image;
} // namespace bv

namespace brimvale {

class TextureManager : public bv::Component {
public:
    std::vector<std::shared_ptr<bv::Material>> materials =
        std::vector<std::shared_ptr<bv::Material>>(20);
    bv::Book* Grassbook = nullptr;
    bv::Book* Meatbook = nullptr;
    std::vector<uint8_t> imageData; // bytes of the file read last
    // Largest side kept of a coloring, halved down to it (0: as saved). The park draws a
    // dinosaur and its book page a few hundred pixels wide; the saved file stays full size.
    int maxTextureSize = 0;

    void start() override;
    bv::Routine WaitStart();
};

// A new coloring texture from a decoded file, sized by the picture (which PublicValue's texture
// size always matches for a saved capture) or, with `maxSide`, halved until no side is above
// it; wrap repeat, with mipmaps, uploaded at once when a renderer runs.
std::shared_ptr<bv::Texture2D> makeColoringTexture(int dinoIndex, bv::Image&& picture,
                                                   int maxSide = 0);

// The two halves of makeColoringTexture: everything but the upload, on any thread (the texture
// still readable, its mipmap levels made on the CPU); then, on the main thread, the upload,
// after which only the GPU copy is kept. Null from the first when the picture is not RGB(A).
std::shared_ptr<bv::Texture2D> prepareColoringTexture(int dinoIndex, bv::Image&& picture,
                                                      int maxSide = 0);
void uploadColoringTexture(bv::Texture2D& texture);

} // namespace brimvale
