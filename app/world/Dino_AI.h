#pragma once
// One dinosaur's wandering: while `ai` is set (and the guided help is off) it walks to the
// waypoint `targetPos[aniStep]`, standing idle once within 0.15 of it, and takes the next waypoint
// of the loop every `changeTime` seconds whether it arrived or not.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"

namespace bv {
class Animator;
class NavMeshAgent;
} // namespace bv

namespace brimvale {

class Dino_AI : public bv::Component {
public:
    bool ai = true;
    bv::GameObject* aiPos = nullptr;
    std::vector<bv::Transform*> targetPos;
    bv::NavMeshAgent* agent = nullptr;
    bv::Animator* DinoAni = nullptr;
    float moveSpeed = 0.4f;
    float aniTime = 0;
    float changeTime = 8;
    int32_t aniStep = 0;

    void start() override;
    void update() override;
    void AniStepCheck();
};

} // namespace brimvale
