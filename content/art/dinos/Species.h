#pragma once
// How many dinosaur species there are. The pages, models, roars, narration, texts and the park's
// places all hold one entry per species, in dino-index order; code counts them by this name.

namespace bv::art {

inline constexpr int SpeciesCount = 20;

} // namespace bv::art
