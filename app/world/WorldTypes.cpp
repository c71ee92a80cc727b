/*
 * Gives the dinosaur world's components their text names in the type registry, together with the
 * members that can be set and the methods that can be called through it. Methods are bound with
 * op, except for two of NaviManager's, which use opRaw and unpack the incoming value themselves.
 * The entries don't depend on one another; each uses only the registry and its own class.
 */
#include "app/world/WorldTypes.h"

#include "app/world/ArrowTexAni.h"
#include "app/world/Dino_AI.h"
#include "app/world/FollowTransform_grass.h"
#include "app/world/FollowTransform_meat.h"
#include "app/world/FollowTrasform_camera.h"
#include "app/world/ManageDinos.h"
#include "app/world/NaviDinoOffset.h"
#include "app/world/NaviManager.h"
#include "app/world/WaterFlow.h"
#include "app/world/WorldCamera.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/PositionTween.h"

namespace brimvale {

// A registration table: one entry per component, its fields and operations.
void registerWorldTypes() {
    auto& r = bv::TypeRegistry::instance();
    // Public state such as popupOn, isDetail and isSelected is left out, so it can't be reached by
    // name through this entry. isStartToEat is settable only by way of its operation
    // SetIsStartToEat, the one operation here that takes an argument, a bool; the others take
    // none.
    r.add<WorldCamera>("WorldCamera")
        .field("dummy", &WorldCamera::dummy)
        .field("_naviManager", &WorldCamera::_naviManager)
        .field("buttonsTween", &WorldCamera::buttonsTween)
        .field("dinoName", &WorldCamera::dinoName)
        .field("bookButton", &WorldCamera::bookButton)
        .field("goBackButton", &WorldCamera::goBackButton)
        .field("foodDummy1", &WorldCamera::foodDummy1)
        .field("foodDummy2", &WorldCamera::foodDummy2)
        .field("followTransform1", &WorldCamera::followTransform1)
        .field("followTransform2", &WorldCamera::followTransform2)
        .field("camDummy", &WorldCamera::camDummy)
        .field("ARdinoEffect", &WorldCamera::ARdinoEffect)
        .field("tweenExplain", &WorldCamera::tweenExplain)
        .field("preloadNarration", &WorldCamera::preloadNarration)
        .op("SetBoolPopUp", &WorldCamera::SetBoolPopUp)
        .op("SetDetail", &WorldCamera::SetDetail)
        .op("EndMoveTweenCamera", &WorldCamera::EndMoveTweenCamera)
        .op("EndMoveTweenCameraBack", &WorldCamera::EndMoveTweenCameraBack)
        .op("SetIsStartToEat", &WorldCamera::SetIsStartToEat)
        .op("GameLoad", &WorldCamera::GameLoad);
    // foodDummy1, foodDummy2, followTransform1 and followTransform2 are also fields of
    // WorldCamera, but each component holds its own, so setting them on one leaves the other
    // unchanged. The order of Dinos matters: WorldRunner::dino uses a dino index directly as the
    // position in that list.
    r.add<NaviManager>("NaviManager")
        .field("desTarget", &NaviManager::desTarget)
        .field("agentObj", &NaviManager::agentObj)
        .field("Dinos", &NaviManager::Dinos)
        .field("fightingBoard", &NaviManager::fightingBoard)
        .field("FightCamera", &NaviManager::FightCamera)
        .field("foodDummy1", &NaviManager::foodDummy1)
        .field("foodDummy2", &NaviManager::foodDummy2)
        .field("followTransform1", &NaviManager::followTransform1)
        .field("followTransform2", &NaviManager::followTransform2)
        .field("btnToggleMgn", &NaviManager::btnToggleMgn)
        .field("_mainCam", &NaviManager::_mainCam)
        .field("selectObj", &NaviManager::selectObj)
        .field("eatCamMeat", &NaviManager::eatCamMeat)
        .field("eatCamGrass", &NaviManager::eatCamGrass)
        .field("fightLength", &NaviManager::fightLength)
        .op("AgentObjNull", &NaviManager::AgentObjNull)
        .op("SetIsMoveTrue", &NaviManager::SetIsMoveTrue)
        .op("SetInitIsMove", &NaviManager::SetInitIsMove)
        .op("SetIsEat", &NaviManager::SetIsEat)
        .op("SetInitEat", &NaviManager::SetInitEat)
        .op("SetIsAttack", &NaviManager::SetIsAttack)
        .op("SetInitIsAttack", &NaviManager::SetInitIsAttack)
        .op("SetReverse", &NaviManager::SetReverse)
        .op("SetCharactorEdgeLing", &NaviManager::SetCharactorEdgeLing)
        .opRaw("SetDestPosition",
               [](NaviManager& n, const bv::Value& v) {
                   // get_if gives null when the value holds another type, so a call with, say, a
                   // GameObject pointer leaves the manager untouched. There is no conversion: only
                   // an exact Vec3 gets through.
                   if (auto* p = std::get_if<bv::Vec3>(&v))
                       n.SetDestPosition(*p);
               })
        .opRaw("SetInitAgentObj", [](NaviManager& n, const bv::Value& v) {
            // This tests the type held, not the pointer inside it: a value holding a null
            // GameObject pointer still passes, and SetInitAgentObj is then called with null.
            if (auto* p = std::get_if<bv::GameObject*>(&v))
                n.SetInitAgentObj(*p);
        });
    // This Dinos is a member of ManageDinos, separate from the list of the same name in
    // NaviManager, and has to be filled on its own.
    r.add<ManageDinos>("ManageDinos")
        .field("Dinos", &ManageDinos::Dinos)
        .op("SetDinosTransform", &ManageDinos::SetDinosTransform);
    // AniStepCheck is the only method offered by name; the other five names are plain data
    // members.
    r.add<Dino_AI>("Dino_AI")
        .field("ai", &Dino_AI::ai)
        .field("aiPos", &Dino_AI::aiPos)
        .field("moveSpeed", &Dino_AI::moveSpeed)
        .field("aniTime", &Dino_AI::aniTime)
        .field("changeTime", &Dino_AI::changeTime)
        .op("AniStepCheck", &Dino_AI::AniStepCheck);
    r.add<FollowTransform_grass>("FollowTransform_grass")
        .field("navigationManager", &FollowTransform_grass::navigationManager)
        .op("SetIsEatting", &FollowTransform_grass::SetIsEatting);
    // Offers the same two names as the grass entry above, but bound to this class's own members,
    // so a name added to one entry doesn't appear in the other.
    r.add<FollowTransform_meat>("FollowTransform_meat")
        .field("navigationManager", &FollowTransform_meat::navigationManager)
        .op("SetIsEatting", &FollowTransform_meat::SetIsEatting);
    // The string repeats the class's spelling letter for letter, and a lookup has to use that same
    // spelling to match.
    r.add<FollowTrasform_camera>("FollowTrasform_camera")
        .field("cam", &FollowTrasform_camera::cam)
        .op("SetCamDummyMove", &FollowTrasform_camera::SetCamDummyMove);
    // Registered by name alone, with no member to set or call through the registry.
    r.add<NaviDinoOffset>("NaviDinoOffset");
    r.add<ArrowTexAni>("ArrowTexAni")
        .field("scrollSpeed", &ArrowTexAni::scrollSpeed)
        .field("NaviM", &ArrowTexAni::NaviM);
    r.add<WaterFlow>("WaterFlow").field("speed", &WaterFlow::speed);
}

} // namespace brimvale
