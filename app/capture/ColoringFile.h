#pragma once
// Where a dinosaur's saved coloring lives: privateDir/<prefix><dino index>.png. The capture
// writes and the loaders read through this one function, so the two never disagree.

#include <string>

namespace brimvale {

inline constexpr const char* ColoringFilePrefix = "dino_";

std::string coloringFilePath(int dinoIndex, const std::string& prefix = ColoringFilePrefix);

} // namespace brimvale
