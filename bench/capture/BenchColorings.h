#pragma once
// Saved colorings as the capture writes them: 2000 x 1351 RGBA pictures of colored pages with a
// camera's noise, written to dino_N.png in a folder.

#include <string>

namespace bv {
class Engine;
}

namespace bvbench {

// Gives `engine` a headless renderer of w x h; false when this machine has none.
bool addHeadlessRenderer(bv::Engine& engine, int width, int height);

// Writes dino_0.png .. dino_<count-1>.png; false when a file cannot be written.
bool writeColorings(const std::string& dir, int count = 20);

} // namespace bvbench
