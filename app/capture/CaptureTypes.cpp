/*
 * Binds names to C++ members so that scene files can create the capture components, fill in their
 * fields and refer to their operations. The AR and book types of the engine go in first, followed
 * by one chain of calls for each component. The strings are what scene data has to match: a C++
 * member can be renamed freely if its pointer is updated here, but changing a string cuts off the
 * scenes that use it.
 */
#include "app/capture/CaptureTypes.h"

#include "app/capture/BookCamera.h"
#include "app/capture/Brimvale.h"
#include "app/capture/ButtonManager_AR.h"
#include "app/capture/Cam_rotate_zoom.h"
#include "app/capture/PageTargetHandler.h"
#include "app/capture/TextureManager.h"
#include "app/capture/TextureManagerInHologram.h"
#include "engine/ar/ArTypes.h"
#include "engine/book/Book.h"
#include "engine/book/BookTypes.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Material.h"

namespace brimvale {

void registerCaptureTypes() {
    bv::registerArTypes();
    bv::registerBookTypes();
    auto& r = bv::TypeRegistry::instance();
    // The corner points and _TargetIndex are not listed, so this entry gives a scene file no way
    // to set them.
    r.add<Brimvale>("Brimvale")
        .field("_IsSave", &Brimvale::_IsSave)
        .field("_textureNameFlag", &Brimvale::_textureNameFlag)
        .field("_Targets", &Brimvale::_Targets)
        .field("_Objects", &Brimvale::_Objects)
        .op("Coloring", &Brimvale::Coloring)
        .op("SetTargetIndex", &Brimvale::SetTargetIndex)
        .op("InitStates", &Brimvale::InitStates);
    r.add<PageTargetHandler>("PageTargetHandler").field("brimvale", &PageTargetHandler::brimvale);
    r.add<TextureManager>("TextureManager")
        .field("materials", &TextureManager::materials)
        .field("Grassbook", &TextureManager::Grassbook)
        .field("Meatbook", &TextureManager::Meatbook)
        .field("maxTextureSize", &TextureManager::maxTextureSize);
    r.add<TextureManagerInHologram>("TextureManagerInHologram")
        .field("materials", &TextureManagerInHologram::materials)
        .op("InitMaterialsColor", &TextureManagerInHologram::InitMaterialsColor);
    // With flag exposed, a scene can start from a count other than 1; at 0 the way to the menu is
    // open from the beginning.
    r.add<ButtonManager_AR>("ButtonManager_AR")
        .field("flag", &ButtonManager_AR::flag)
        .op("GoMain", &ButtonManager_AR::GoMain)
        .op("GoWorld", &ButtonManager_AR::GoWorld)
        .op("IncreaseFlag", &ButtonManager_AR::IncreaseFlag)
        .op("DecreaseFlag", &ButtonManager_AR::DecreaseFlag);
    r.add<BookCamera>("BookCamera")
        .field("book1", &BookCamera::book1)
        .field("book2", &BookCamera::book2);
    // Speeds and angle limits are not listed and keep their C++ defaults when a scene is loaded.
    r.add<Cam_rotate_zoom>("Cam_rotate_zoom")
        .field("target", &Cam_rotate_zoom::target)
        .field("distance", &Cam_rotate_zoom::distance)
        .field("minDistance", &Cam_rotate_zoom::minDistance)
        .field("maxDistance", &Cam_rotate_zoom::maxDistance);
}

} // namespace brimvale
