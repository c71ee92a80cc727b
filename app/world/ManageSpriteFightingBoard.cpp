/*
 * Reads the camera's pixel size once on start, so a later change of that size does not reach the
 * picture.
 */
#include "app/world/ManageSpriteFightingBoard.h"

#include "engine/render/Camera.h"
#include "engine/ui/UIRect.h"

namespace brimvale {

void ManageSpriteFightingBoard::start() {
    auto* rect = getComponent<bv::UIRect>();
    if (!rect || !cam)
        return;
    rect->setSize({static_cast<float>(cam->pixelWidth()), static_cast<float>(cam->pixelHeight())});
}

} // namespace brimvale
