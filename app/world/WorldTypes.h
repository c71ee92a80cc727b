#pragma once
// Registers the dinosaur world's components with the scene-file registry.

namespace brimvale {

void registerWorldTypes();

} // namespace brimvale
