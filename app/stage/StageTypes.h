#pragma once
// The alphabet stage game's components, registered with the scene-file registry.

namespace brimvale {

void registerStageTypes();

} // namespace brimvale
