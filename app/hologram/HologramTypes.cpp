/*
 * Describes the hologram components to the type registry: which names scene data can create, which
 * fields it can fill and which operations a slider, button or other binding can call. Members that
 * the components work out for themselves are left out, so scene data cannot set them through this
 * table.
 */
#include "app/hologram/HologramTypes.h"

#include "app/hologram/HologramAudio.h"
#include "app/hologram/HologramCamSetting.h"
#include "app/hologram/HologramFraming.h"
#include "app/hologram/HologramManager.h"
#include "app/hologram/HologramPlaneSetting.h"
#include "app/hologram/TurnOverControl.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"

namespace brimvale {

void registerHologramTypes() {
    auto& r = bv::TypeRegistry::instance();
    // The running state, deltaTime and isTopView, is not bound, so a scene begins with the
    // turntable turning. PlayEventAnimations has an empty body but stays callable by name.
    r.add<HologramManager>("HologramManager")
        .field("cameras", &HologramManager::cameras)
        .field("planes", &HologramManager::planes)
        .field("sliderZoom", &HologramManager::sliderZoom)
        .field("sliderPosition", &HologramManager::sliderPosition)
        .field("dinoObj", &HologramManager::dinoObj)
        .field("planeSet", &HologramManager::planeSet)
        .op("SetZoom", &HologramManager::SetZoom)
        .op("ChangeStateHologram", &HologramManager::ChangeStateHologram)
        .op("SetDinoOnOff", &HologramManager::SetDinoOnOff)
        .op("GoWorld", &HologramManager::GoWorld)
        .op("PlayEventAnimations", &HologramManager::PlayEventAnimations);
    // The planes vector is not bound because start fills it from the children. SetSizePlane takes
    // two numbers while a binding passes one value, so a raw adapter unpacks the vector; a value
    // of another type is ignored.
    r.add<HologramPlaneSetting>("HologramPlaneSetting")
        .field("planeOffset", &HologramPlaneSetting::planeOffset)
        .op("SetPositionPlane", &HologramPlaneSetting::SetPositionPlane)
        .opRaw("SetSizePlane",
               [](HologramPlaneSetting& s, const bv::Value& v) {
                   // a binding passes the size as [x, y, 0]
                   if (auto* size = std::get_if<bv::Vec3>(&v))
                       s.SetSizePlane(size->x, size->y);
               })
        .op("ChangeState", &HologramPlaneSetting::ChangeState);
    // No fields are bound: start finds the cameras by child name.
    r.add<HologramCamSetting>("HologramCamSetting");
    // The clips are not bound, since start loads them for the chosen language. The two operations
    // let a binding start or stop the narration without the tilt.
    r.add<HologramAudio>("HologramAudio")
        .op("NarrationStart", &HologramAudio::NarrationStart)
        .op("NarrationStop", &HologramAudio::NarrationStop);
    // Turn is bound so that an on-screen button does the same as the key.
    r.add<TurnOverControl>("TurnOverControl")
        .field("key", &TurnOverControl::key)
        .field("caption", &TurnOverControl::caption)
        .field("textUp", &TurnOverControl::textUp)
        .field("textDown", &TurnOverControl::textDown)
        .op("Turn", &TurnOverControl::Turn);
    r.add<HologramFraming>("HologramFraming").field("halfExtent", &HologramFraming::halfExtent);
}

} // namespace brimvale
