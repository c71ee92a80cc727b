/*
 * Ties the interface components' type names, as text, to their C++ classes, so that they can be
 * reached through the type registry by name. Nothing is created here: one function fills the
 * shared registry, chaining onto each added type the fields and operations it exposes by member
 * pointer. A member that isn't listed has no name in the entry, even when it is public in its
 * class.
 */
#include "app/world/WorldInterfaceTypes.h"

#include "app/world/ButtonToggleManager.h"
#include "app/world/ButtonsManagerInWorld.h"
#include "app/world/CaptionLanguageText.h"
#include "app/world/ChangeDinoExplain.h"
#include "app/world/ChangeDinoExplainTextMesh.h"
#include "app/world/ChangeDinoName.h"
#include "app/world/EffectOffsetAni.h"
#include "app/world/ExplainBGSpriteScaler.h"
#include "app/world/ExplainBGSpriteScaler_textMesh.h"
#include "app/world/ManageFight.h"
#include "app/world/ManageSpriteFightingBoard.h"
#include "app/world/NaviManager.h"
#include "app/world/SelectObj.h"
#include "app/world/WaterTexAni.h"
#include "app/world/WorldCamera.h"
#include "engine/book/Book.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/HitArea.h"
#include "engine/ui/Label.h"
#include "engine/ui/PositionTween.h"

namespace brimvale {

void registerWorldInterfaceTypes() {
    // Bound by reference so that the entries below land in the shared registry and not in a local
    // copy that ends with this function.
    auto& r = bv::TypeRegistry::instance();
    using T = ButtonToggleManager;
    // The compiler checks the member pointers but not the strings beside them, so renaming a
    // member leaves its text name as it was, and a mistyped string still builds.
    r.add<T>("ButtonToggleManager")
        .field("attackBS", &T::attackBS)
        .field("eatBS", &T::eatBS)
        .field("moveBS", &T::moveBS)
        .field("detailBS", &T::detailBS)
        .field("backBtn", &T::backBtn)
        .op("ClickAttack", &T::ClickAttack)
        .op("ClickEat", &T::ClickEat)
        .op("ClickMove", &T::ClickMove)
        .op("ClickDetail", &T::ClickDetail)
        .op("InitBtnToggle", &T::InitBtnToggle)
        .op("ONColliderAll", &T::ONColliderAll);
    using B = ButtonsManagerInWorld;
    // The alias is B because T is already taken in this same scope.
    r.add<B>("ButtonsManagerInWorld")
        .field("cameraTween", &B::cameraTween)
        .field("buttonL", &B::buttonL)
        .field("buttonR", &B::buttonR)
        .field("gBook", &B::gBook)
        .field("mBook", &B::mBook)
        .field("alart1", &B::alart1)
        .field("alart2", &B::alart2)
        .field("alart3", &B::alart3)
        .op("BackButton", &B::BackButton)
        .op("ReserveCamTween", &B::ReserveCamTween)
        .op("ForwardButtonsTween", &B::ForwardButtonsTween)
        .op("EndBackTween", &B::EndBackTween)
        .op("GoBackButton", &B::GoBackButton)
        .op("GoARScene", &B::GoARScene)
        .op("GoHologram", &B::GoHologram);
    // With no field or operation chained on, the entry offers the type by name alone.
    r.add<ChangeDinoName>("ChangeDinoName");
    r.add<CaptionLanguageText>("CaptionLanguageText").field("texts", &CaptionLanguageText::texts);
    r.add<ChangeDinoExplain>("ChangeDinoExplain");
    r.add<ChangeDinoExplainTextMesh>("ChangeDinoExplainTextMesh");
    r.add<ExplainBGSpriteScaler>("ExplainBGSpriteScaler");
    // A separate class from the one above, so it needs an entry under its own full name.
    r.add<ExplainBGSpriteScaler_textMesh>("ExplainBGSpriteScaler_textMesh");
    r.add<SelectObj>("SelectObj")
        .field("scaleValue", &SelectObj::scaleValue)
        .field("timeSpeed", &SelectObj::timeSpeed)
        .field("icam", &SelectObj::icam)
        .field("render", &SelectObj::render);
    r.add<ManageFight>("ManageFight")
        .field("dino1", &ManageFight::dino1)
        .field("dino2", &ManageFight::dino2)
        .field("navimanager", &ManageFight::navimanager);
    r.add<ManageSpriteFightingBoard>("ManageSpriteFightingBoard")
        .field("cam", &ManageSpriteFightingBoard::cam);
    r.add<WaterTexAni>("WaterTexAni").field("scrollSpeed", &WaterTexAni::scrollSpeed);
    // Shares the field name scrollSpeed with WaterTexAni, but the pointer is to this class's own
    // member.
    r.add<EffectOffsetAni>("EffectOffsetAni").field("scrollSpeed", &EffectOffsetAni::scrollSpeed);
}

} // namespace brimvale
