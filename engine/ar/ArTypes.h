#pragma once
// Registers the AR components with the scene-file registry:
//   "ImageTargetBehaviour": targetName, width, height, dataset
//   "ArStatusDisplay": noCamera, whileTracking

namespace bv {
void registerArTypes();
}
