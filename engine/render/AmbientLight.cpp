/*
 * Enabling and disabling must nest, since each light restores whatever value it found when
 * enabled.
 */
#include "engine/render/AmbientLight.h"

#include "engine/render/RenderSettings.h"

namespace bv {

void AmbientLight::onEnable() {
    previous_ = RenderSettings::ambientLight;
    RenderSettings::ambientLight = color;
}

void AmbientLight::onDisable() {
    RenderSettings::ambientLight = previous_;
}

} // namespace bv
