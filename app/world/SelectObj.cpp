/*
 * Starts one tween that runs by itself, then each frame only switches the drawing. With the
 * default values a full pulse, to 1.2 and back, takes 1.2 seconds.
 */
#include "app/world/SelectObj.h"

#include "app/world/WorldCamera.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tweens.h"

namespace brimvale {

void SelectObj::start() {
    bv::TweenArgs args;
    args["x"] = scaleValue;
    args["y"] = scaleValue;
    args["z"] = scaleValue;
    args["time"] = timeSpeed;
    args["looptype"] = 2; // ping-pong
    bv::Tweens::scaleTo(gameObject(), args);
}

void SelectObj::update() {
    if (render)
        render->setEnabled(icam && icam->isSelected);
}

} // namespace brimvale
