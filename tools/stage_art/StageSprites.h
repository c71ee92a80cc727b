#pragma once
// The stage game's pictures, drawn with cairo: stage buttons (cleared, next to play, locked),
// page buttons and their locked looks, letter icons (found, still to find), the mission-clear
// pictures, the panel's buttons, the joystick, and the planets' ground and sky textures.
// Each is written as Resources/<path>.png; deterministic for one set of installed fonts.

#include <string>

namespace brimvale::stageart {

// False (with error) when a picture cannot be written.
bool writeStageSprites(const std::string& resourcesDir, std::string& error);

} // namespace brimvale::stageart
