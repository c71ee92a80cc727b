#pragma once
// Saved colorings as the capture writes them: 2000 x 1351 RGBA pictures of colored pages with a
// camera's noise, written to dino_N.png in a folder.

#include <string>

namespace bvbench {

// Writes dino_0.png .. dino_<count-1>.png; false when a file cannot be written.
bool writeColorings(const std::string& dir, int count = 20);

} // namespace bvbench
