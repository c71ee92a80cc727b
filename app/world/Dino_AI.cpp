/*
 * Walks one dinosaur round the children of aiPos, which start collects in their order. The timer,
 * not the arrival, moves aniStep on, so an unreachable waypoint cannot hold the loop up.
 */
#include "app/world/Dino_AI.h"

#include "app/menu/HelpManager.h"
#include "app/world/WorldDistance.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"

namespace brimvale {

void Dino_AI::start() {
    agent = getComponent<bv::NavMeshAgent>();
    if (!agent)
        bv::Log::info("네비게이션 에이전트를 추가해 주세요: " + gameObject().name());
    DinoAni = getComponent<bv::Animator>();
    if (!DinoAni)
        bv::Log::info("애니메이터를 추가해 주세요: " + gameObject().name());
    // Emptied first, so that running start again does not list the waypoints twice.
    targetPos.clear();
    if (aiPos)
        for (bv::Transform* waypoint : aiPos->transform().children())
            targetPos.push_back(waypoint);
}

void Dino_AI::update() {
    if (!ai || !agent || HelpManager::helpMode || targetPos.empty())
        return;
    aniTime += bv::Time::deltaTime();
    // aniStep is public and may be out of range; it must be valid before it indexes targetPos.
    if (aniStep < 0 || size_t(aniStep) >= targetPos.size())
        aniStep = 0;
    bv::Vec3 waypoint = targetPos[size_t(aniStep)]->position();
    float state = 0;
    if (groundDistance(transform().position(), waypoint) > 0.15f) {
        agent->setDestination(waypoint);
        agent->speed = moveSpeed;
        state = 1;
    }
    if (DinoAni)
        DinoAni->setFloat("State", state);
    if (aniTime > changeTime) {
        aniTime = 0;
        AniStepCheck();
    }
}

// Wraps at the end: with three waypoints the steps run 0, 1, 2, 0.
void Dino_AI::AniStepCheck() {
    ++aniStep;
    if (size_t(aniStep) >= targetPos.size())
        aniStep = 0;
}

} // namespace brimvale
