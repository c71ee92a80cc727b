#pragma once
// Brings saved colorings back from private storage: reads and decodes the PNG files of a set of
// dinosaurs on worker threads, all inside the calling frame, and hands each decoded picture to
// the caller on the calling (main) thread, in ascending dino index, as soon as it and every
// lower index are done. A file that is missing (an owned dinosaur whose capture was never
// saved), that is not a 2000 x 1351 picture (checked from its header, before decoding) or that
// does not decode is skipped with one log line; the others still arrive.
//
// At most a few decoded pictures wait at a time, so memory stays bounded however many
// dinosaurs are owned.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/Image.h"

namespace bv {
class Texture2D;
}

namespace brimvale {

class ColoringLoader {
public:
    // privateDir + "/dino_" + index + ".png" (the capture's own file name)
    static std::string coloringPath(int dinoIndex);
    // The owned dinosaurs among the first `count`, in ascending index.
    static std::vector<int> ownedDinos(int count = 20);

    // Worker threads used by load(); 0 picks from the machine (at most 4).
    static void setThreads(int threads);
    static int threads();

    // `apply(index, picture, fileBytes)` for every index of `dinoIndexes` whose file decodes.
    // Returns how many were applied.
    static int load(const std::vector<int>& dinoIndexes,
                    const std::function<void(int, bv::Image&&, std::vector<uint8_t>&&)>& apply);

    // The same, but each picture becomes a coloring texture on the worker that decoded it
    // (prepareColoringTexture: upright rows, halved down to `maxSide` when given, and every
    // mipmap level made there; two workers at most then), so the main thread is left only the
    // upload. Same order, skips
    // and log lines as load(). The pictures are decoded into buffers the main thread makes,
    // which the driver's storage for the next textures then reuses.
    static int loadTextures(const std::vector<int>& dinoIndexes,
                            const std::function<void(int, std::shared_ptr<bv::Texture2D>&&,
                                                     std::vector<uint8_t>&&)>& apply,
                            int maxSide = 0);
};

} // namespace brimvale
