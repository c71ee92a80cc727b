#pragma once
// Brings saved colorings back from private storage: reads and decodes the PNG files of a set of
// dinosaurs on worker threads, all inside the calling frame, and hands each decoded picture to
// the caller on the calling (main) thread, in ascending dino index, as soon as it and every
// lower index are done. A file that is missing or does not decode is skipped with one log line;
// the others still arrive.
//
// At most a few decoded pictures wait at a time, so memory stays bounded however many
// dinosaurs are owned.

#include <functional>
#include <string>
#include <vector>

#include "engine/image/Image.h"

namespace brimvale {

class ColoringLoader {
public:
    // privateDir + "/dino_" + index + ".png"
    static std::string coloringPath(int dinoIndex);

    // Worker threads used by load(); 0 picks from the machine (at most 4).
    static void setThreads(int threads);
    static int threads();

    // `apply(index, picture, fileBytes)` for every index of `dinoIndexes` whose file decodes.
    // Returns how many were applied.
    static int load(const std::vector<int>& dinoIndexes,
                    const std::function<void(int, bv::Image&&, std::vector<uint8_t>&&)>& apply);
};

} // namespace brimvale
