#pragma once
// Registers the hologram viewer's components with the scene-file registry: "HologramManager",
// "HologramPlaneSetting", "HologramCamSetting", "HologramAudio", "TurnOverControl" and
// "HologramFraming".

namespace brimvale {
void registerHologramTypes();
}
