#pragma once
// Registers the animation components, their scene-file fields and the loaders of clips and
// controllers ("Resources/<path>.json") with the engine.
//
// Scene files give a clip or a controller either as a resource path or inline as an object:
//   {"type": "Animation", "clip": "Ani01", "clips": [{"name": "Ani01", "curves": [...]}]}

namespace bv {
void registerAnimTypes();
}
