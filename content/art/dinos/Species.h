#pragma once
// How many dinosaur species there are. Pages, models, calls, narration, texts and the park's
// places all hold one entry per species, in dino-index order.

namespace bv::art {

inline constexpr int SpeciesCount = 20;

} // namespace bv::art
