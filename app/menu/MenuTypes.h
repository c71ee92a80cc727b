#pragma once

namespace brimvale {

// Registers the main menu's and the guided help's components with the scene-file registry.
void registerMenuTypes();

} // namespace brimvale
