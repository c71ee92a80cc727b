/*
 * Builds the path by plain joining, without checking the file: index 3 gives dino_3.png by
 * default.
 */
#include "app/capture/ColoringFile.h"

#include "engine/core/Paths.h"

namespace brimvale {

std::string coloringFilePath(int dinoIndex, const std::string& prefix) {
    return bv::Paths::join(bv::Paths::privateDir(), prefix + std::to_string(dinoIndex) + ".png");
}

} // namespace brimvale
