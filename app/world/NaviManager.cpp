/*
 * Moves the chosen dinosaur by steering its agent toward the marker desTarget every frame, so
 * callers direct it by moving the marker. update first sets walking speed and animation, then lets
 * the fight, the meal or the arrival overwrite them, in that order of precedence. During a fight
 * tempFlag holds the attacker's index and PublicValue::DinoNumber the target's, and endFight makes
 * the attacker the current dinosaur again.
 */
#include "app/world/NaviManager.h"

#include "app/frame/PublicValue.h"
#include "app/world/ButtonToggleManager.h"
#include "app/world/Dino_AI.h"
#include "app/world/FollowTransform_grass.h"
#include "app/world/FollowTransform_meat.h"
#include "app/world/WorldCamera.h"
#include "app/world/WorldDistance.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Facing.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"

namespace brimvale {

void setDinoState(bv::GameObject* dino, float state) {
    if (!dino)
        return;
    if (auto* animator = dino->getComponent<bv::Animator>())
        animator->setFloat("State", state);
}

float dinoState(const bv::GameObject* dino) {
    auto* animator = dino ? dino->getComponent<bv::Animator>() : nullptr;
    return animator ? animator->getFloat("State") : 0;
}

void NaviManager::setState(bv::GameObject* dino, float state) {
    setDinoState(dino, state);
}

void NaviManager::start() {
    agent = agentObj ? agentObj->getComponent<bv::NavMeshAgent>() : nullptr;
    WorldCam = _mainCam ? _mainCam->getComponent<WorldCamera>() : nullptr;
    isMove = false;
    isAttack = false;
}

// Hands the former dinosaur back to its Dino_AI before pausing the new one's, since two drivers
// would set rival destinations on one agent. The order also matters when the same dinosaur is
// chosen twice: its ai goes true, then ends false.
void NaviManager::SetInitAgentObj(bv::GameObject* object) {
    if (agentObj)
        if (auto* ai = agentObj->getComponent<Dino_AI>())
            ai->ai = true;
    agentObj = object;
    agent = object ? object->getComponent<bv::NavMeshAgent>() : nullptr;
    if (!object)
        return;
    // The marker moves to the newcomer's own place, or it would set off for the former one's
    // destination.
    if (desTarget)
        desTarget->transform().setPosition(object->transform().position());
    if (agent)
        agent->speed = 0.5f;
    if (auto* ai = object->getComponent<Dino_AI>())
        ai->ai = false;
}

// Ignored unless a mode is on; move counts only with a dinosaur chosen. The marker keeps its own
// height, so y is unused. The threshold decides only whether the walking animation starts, not
// whether the marker moves.
void NaviManager::SetDestPosition(float x, float, float z) {
    float threshold;
    if ((agentObj && isMove) || isAttack)
        threshold = 0.5f;
    else if (isEat)
        threshold = 0.7f;
    else
        return;
    if (!desTarget)
        return;
    float height = desTarget->transform().position().y;
    desTarget->transform().setPosition({x, height, z});
    if (agentObj && groundDistance(agentObj->transform().position(), {x, height, z}) > threshold)
        setState(agentObj, 1);
}

void NaviManager::update() {
    if (agentObj && agent && !agentObj->isDestroyed()) {
        // A close-up holds the dinosaur still. The State set here is provisional: the steps below
        // may replace it in the same frame.
        if (WorldCam && WorldCam->isDetail) {
            agent->speed = 0;
            setState(agentObj, 0);
        } else {
            agent->speed = 0.7f;
            setState(agentObj, 1);
            if (desTarget)
                agent->setDestination(desTarget->transform().position());
        }
        if (isAttack) {
            attackStep();
        } else if (isEat) {
            // The meat spot is tried only when the dinosaur is not at the plant spot, so at most
            // one meal advances tempTime per frame.
            if (!eatAt(foodDummy1, 0.7f, eatCamGrass, followTransform1, false))
                eatAt(foodDummy2, 0.5f, eatCamMeat, followTransform2, true);
        } else if (desTarget && groundDistance(agentObj->transform().position(),
                                               desTarget->transform().position()) < 0.05f) {
            // Arrived with no fight or meal on: the meal timer restarts from zero, and both
            // way-back markers are released to follow again.
            setState(agentObj, 0);
            agent->setVelocity({});
            tempTime = 0;
            if (followTransform1)
                if (auto* m = followTransform1->getComponent<FollowTransform_grass>())
                    m->isEatting = false;
            if (followTransform2)
                if (auto* m = followTransform2->getComponent<FollowTransform_meat>())
                    m->isEatting = false;
        }
    }
    // The selection object sits under the chosen dinosaur and hides when there is none.
    if (selectObj) {
        if (agentObj) {
            selectObj->setActive(true);
            selectObj->transform().setPosition(agentObj->transform().position());
        } else {
            selectObj->setActive(false);
        }
    }
}

// Runs every frame of attack mode, but stages the fight only once the attacker is within 1 of the
// marker and another dinosaur has been tapped. Until then tempFlag equals DinoNumber and it
// returns early. timeDelta grows even while the attacker is still walking.
void NaviManager::attackStep() {
    timeDelta += bv::Time::deltaTime();
    if (!desTarget ||
        bv::distance(agentObj->transform().position(), desTarget->transform().position()) >= 1)
        return;
    int32_t target = PublicValue::DinoNumber;
    if (tempFlag == target || tempFlag < 0 || tempFlag >= 20 || target < 0 || target >= 20)
        return;
    bv::GameObject* attacker = Dinos[size_t(tempFlag)];
    bv::GameObject* defender = Dinos[size_t(target)];
    if (!attacker || !defender)
        return;
    setState(agentObj, 0);
    agent->setVelocity({});
    // Done once per opponent; on later frames fightTarget_ already matches, so fightTime_ keeps
    // counting.
    if (fightTarget_ != defender) {
        // the one attacked stands still for the fight instead of walking on to its waypoint
        if (auto* ai = defender->getComponent<Dino_AI>(); ai && defender != agentObj) {
            ai->ai = false;
            if (auto* a = defender->getComponent<bv::NavMeshAgent>()) {
                a->setVelocity({});
                // With ai off, Dino_AI sets no new destination, but the path it set earlier has to
                // be dropped as well.
                a->resetPath();
            }
        }
        fightTarget_ = defender;
        fightTime_ = 0;
    }
    bv::faceTowards(attacker->transform(), defender->transform().position());
    bv::faceTowards(defender->transform(), attacker->transform().position());
    if (fightingBoard)
        fightingBoard->setActive(true);
    if (FightCamera) {
        FightCamera->setActive(true);
        bv::Transform& a = attacker->transform();
        // Halfway between the two, so the camera looks at both fighters.
        positionCam = (a.position() + defender->transform().position()) * 0.5f;
        FightCamera->transform().lookAt(positionCam + bv::Vec3{0, 0.25f, 0});
        FightCamera->transform().setLocalPosition(a.position() - a.right() + a.forward() * 0.65f +
                                                  a.up());
    }
    if (timeDelta > 1) {
        setState(attacker, 0.75f);
        setState(defender, 0.75f);
        // Counts only frames in which both play the fighting state; with fightLength 4 the fight
        // ends on the first frame past 4 seconds.
        fightTime_ += bv::Time::deltaTime();
        if (fightLength > 0 && fightTime_ > fightLength)
            endFight();
    }
}

// Reached when the time runs out or when attack mode is switched off during a staged fight. The
// opponent is kept in a local because fightTarget_ is cleared before its wandering resumes.
void NaviManager::endFight() {
    bv::GameObject* defender = fightTarget_;
    fightTarget_ = nullptr;
    fightTime_ = 0;
    if (fightingBoard)
        fightingBoard->setActive(false);
    if (FightCamera)
        FightCamera->setActive(false);
    if (defender && defender != agentObj) {
        setState(defender, 0);
        if (auto* ai = defender->getComponent<Dino_AI>())
            ai->ai = true;
    }
    // the chosen one is the attacker again, standing where the fight was
    PublicValue::DinoNumber = tempFlag;
    // Left on the opponent, the marker would send the attacker walking there again.
    if (desTarget && agentObj)
        desTarget->transform().setPosition(agentObj->transform().position());
    SetInitIsAttack();
    if (btnToggleMgn)
        if (auto* buttons = btnToggleMgn->getComponent<ButtonToggleManager>())
            buttons->InitBtnToggle();
}

// Returns false when the spot is missing or out of reach, and then changes nothing. Within reach
// it plays one frame of the meal, and after 5 seconds in all it ends eat mode and sends the
// dinosaur to wayBack.
bool NaviManager::eatAt(bv::GameObject* spot, float reach, bv::GameObject* view,
                        bv::GameObject* wayBack, bool meat) {
    if (!spot ||
        bv::distance(agentObj->transform().position(), spot->transform().position()) >= reach)
        return false;
    setState(agentObj, 0.5f);
    agent->setVelocity({});
    bv::faceTowards(agentObj->transform(), spot->transform().position());
    // The marker is held at the dinosaur's own feet, so it stays put while eating.
    if (desTarget)
        desTarget->transform().setPosition(agentObj->transform().position());
    tempTime += bv::Time::deltaTime();
    if (view)
        view->setActive(true);
    if (tempTime > 5) {
        isEat = false;
        // Reset together with isEat; otherwise the next SetIsEat call would count as the even one
        // and leave the mode off.
        eatFlag = 0;
        setState(agentObj, 1);
        if (desTarget && wayBack)
            desTarget->transform().setPosition(wayBack->transform().position());
        if (btnToggleMgn)
            if (auto* buttons = btnToggleMgn->getComponent<ButtonToggleManager>())
                buttons->InitBtnToggle();
        if (view)
            view->setActive(false);
        // Only the meat meal uses isStartToEat, so only it schedules the reset. The object is
        // passed as a parameter because a coroutine copies its parameters into its own frame,
        // whereas a lambda's captures would be gone after the first wait.
        if (meat)
            startRoutine([](NaviManager* self) -> bv::Routine {
                co_await bv::WaitSeconds(2);
                self->SetReverse();
            }(this));
    }
    return true;
}

// The count is tested before it is raised: 0 switches moving on, 1 switches it off.
void NaviManager::SetIsMoveTrue() {
    isMove = moveFlag % 2 == 0;
    ++moveFlag;
}
void NaviManager::SetInitIsMove() {
    moveFlag = 0;
    isMove = false;
}
void NaviManager::SetIsEat() {
    isEat = eatFlag % 2 == 0;
    ++eatFlag;
}
void NaviManager::SetInitEat() {
    eatFlag = 0;
    isEat = false;
}
// The attacker's index is saved as the mode goes on, because the tap on an opponent overwrites
// DinoNumber. Switching off during a staged fight goes through endFight, which frees the opponent
// and hides the board and camera.
void NaviManager::SetIsAttack() {
    isAttack = attackFlag % 2 == 0;
    if (isAttack)
        tempFlag = PublicValue::DinoNumber;
    ++attackFlag;
    if (!isAttack && fightTarget_)
        endFight();
}
void NaviManager::SetInitIsAttack() {
    attackFlag = 0;
    isAttack = false;
}

void NaviManager::SetReverse() {
    if (WorldCam)
        WorldCam->isStartToEat = false;
}

// Puts the glow shader on every mesh renderer at or below the dinosaur that has a material; if the
// shader is not found, the materials stay as they are.
void NaviManager::SetCharactorEdgeLing() {
    if (!agentObj)
        return;
    bv::Shader* glow = bv::Shader::find("Custom/testOutLineGlow");
    if (!glow)
        return;
    for (auto* r : agentObj->getComponentsInChildren<bv::MeshRenderer>())
        if (auto m = r->material())
            m->setShader(glow);
}

} // namespace brimvale
