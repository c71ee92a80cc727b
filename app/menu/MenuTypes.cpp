/*
 * Ties the text names used for the menu, guided help, help button and screen-fit components to
 * their C++ types, fields and operations in one shared registry. Each entry pairs a string with a
 * member pointer. The compiler checks the pointer but not the string, so renaming a member leaves
 * the old name in force until the string is changed too, and changing the string breaks data that
 * uses the old one. The widget headers included here complete types that the component headers
 * only forward declare.
 */
#include "app/menu/MenuTypes.h"

#include "app/menu/BtnHelpEvent.h"
#include "app/menu/ButtonManagerInMain.h"
#include "app/menu/HelpManager.h"
#include "app/menu/ScreenFit.h"
#include "app/world/ButtonToggleManager.h"
#include "app/world/FollowTrasform_camera.h"
#include "app/world/NaviManager.h"
#include "app/world/WorldCamera.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/HitArea.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/VideoPlayer.h"

namespace brimvale {

void registerMenuTypes() {
    // Held by reference so that the entries go into the shared registry and not into a local copy.
    auto& r = bv::TypeRegistry::instance();
    using M = ButtonManagerInMain;
    // soundManager, OnOffFlag, lastTime and hoursSinceLastTime are left out: they hold run-time
    // state, not scene settings. Operations may take one argument, as SetTextNum (int) and
    // SetSoundOnOffImmedietly (bool) do.
    r.add<M>("ButtonManagerInMain")
        .field("_cam", &M::_cam)
        .field("bgm", &M::bgm)
        .field("_bgmToggle", &M::_bgmToggle)
        .field("_text", &M::_text)
        .field("_narration", &M::_narration)
        .field("new_notice", &M::new_notice)
        .field("last_notice", &M::last_notice)
        .field("title", &M::title)
        .field("button", &M::button)
        .field("text", &M::text)
        .field("voice", &M::voice)
        .field("_bgm", &M::_bgm)
        .field("note", &M::note)
        .field("goAR", &M::goAR)
        .field("goWorld", &M::goWorld)
        .field("tutorial", &M::tutorial)
        .field("_alert", &M::_alert)
        .field("_alertText", &M::_alertText)
        .field("noticeBoard", &M::noticeBoard)
        .field("tutorialPlayer", &M::tutorialPlayer)
        .op("GoAR", &M::GoAR)
        .op("GoWorld", &M::GoWorld)
        .op("SetTextNum", &M::SetTextNum)
        .op("SetNarrationNum", &M::SetNarrationNum)
        .op("Text_Kr", &M::Text_Kr)
        .op("Text_En", &M::Text_En)
        .op("Text_Cn", &M::Text_Cn)
        .op("Text_Jp", &M::Text_Jp)
        .op("Text_In", &M::Text_In)
        .op("Text_Ta", &M::Text_Ta)
        .op("Narration_Kr", &M::Narration_Kr)
        .op("Narration_En", &M::Narration_En)
        .op("Narration_Cn", &M::Narration_Cn)
        .op("Narration_Jp", &M::Narration_Jp)
        .op("Narration_In", &M::Narration_In)
        .op("Narration_Ta", &M::Narration_Ta)
        .op("SetSoundOnOff", &M::SetSoundOnOff)
        .op("SetSoundOnOffImmedietly", &M::SetSoundOnOffImmedietly)
        .op("TutorialButton", &M::TutorialButton)
        .op("DontExpressnNotice", &M::DontExpressnNotice)
        .op("FirstMainDown", &M::FirstMainDown);
    using H = HelpManager;
    // colliderArray is not listed because HelpStart clears and refills it, so a value set from
    // outside would be lost. HelpEvnet is not an operation here either: it is reached through the
    // subscription made in onEnable.
    r.add<H>("HelpManager")
        .field("helpCanvas", &H::helpCanvas)
        .field("helpBtn", &H::helpBtn)
        .field("uiRoot", &H::uiRoot)
        .field("WorldCam", &H::WorldCam)
        .field("FollowCam", &H::FollowCam)
        .field("BtnToggle", &H::BtnToggle)
        .field("Navi", &H::Navi)
        .field("_agent", &H::_agent)
        .field("dinoObj", &H::dinoObj)
        .field("helpimg", &H::helpimg)
        .field("helpkr", &H::helpkr)
        .field("helpen", &H::helpen)
        .field("helpcn", &H::helpcn)
        .field("helpjp", &H::helpjp)
        .field("walkPoint", &H::walkPoint)
        .field("foodPoint", &H::foodPoint)
        .op("HelpStart", &H::HelpStart)
        .op("UiColliderSet", &H::UiColliderSet)
        .op("BtnCheck", &H::BtnCheck)
        .op("LanguageSet", &H::LanguageSet);
    r.add<BtnHelpEvent>("BtnHelpEvent")
        .field("step", &BtnHelpEvent::step)
        .op("Click", &BtnHelpEvent::Click);
    // No operations are needed, since the component does its work from start and update.
    r.add<ScreenFit>("ScreenFit")
        .field("landscapePosition", &ScreenFit::landscapePosition)
        .field("portraitPosition", &ScreenFit::portraitPosition)
        .field("landscapeScale", &ScreenFit::landscapeScale)
        .field("portraitScale", &ScreenFit::portraitScale)
        .field("screenMargin", &ScreenFit::screenMargin);
}

} // namespace brimvale
