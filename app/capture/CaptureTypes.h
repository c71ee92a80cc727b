#pragma once
// Registers the AR capture's components, the book and the AR engine types with the scene-file
// registry: "Brimvale", "PageTargetHandler", "TextureManager", "TextureManagerInHologram",
// "ButtonManager_AR", "BookCamera", "Cam_rotate_zoom" (plus "Book", "ImageTargetBehaviour" and
// "ArStatusDisplay" from the engine).

namespace brimvale {
void registerCaptureTypes();
}
