#pragma once
// Drives the chosen dinosaur of the world on the scene object "NavigationManager": toward the
// destination marker `desTarget` every frame, to its feeding spot and back in eat mode, and into
// a fight with another dinosaur in attack mode. The action modes are call-count toggles: an
// odd-numbered call switches a mode on, an even-numbered one off, the "init" operations reset it.
//
// A fight ends by itself `fightLength` seconds after both fighters turned to each other: the
// board and the fight camera hide, attack mode goes off and both dinosaurs are free again
// (0 keeps the fight staged until attack mode is switched off by hand).

#include <cstdint>
#include <vector>

#include "content/dinos/DinoContent.h"
#include "engine/core/Component.h"

namespace bv {
class NavMeshAgent;
}

namespace brimvale {

class WorldCamera;

class NaviManager : public bv::Component {
public:
    bv::GameObject* desTarget = nullptr;
    bv::GameObject* agentObj = nullptr;
    bv::NavMeshAgent* agent = nullptr;
    bool isMove = false;
    bool isAttack = false;
    bool isEat = false;
    std::vector<bv::GameObject*> Dinos =
        std::vector<bv::GameObject*>(brimvale::DinoSpeciesCount, nullptr);
    bv::GameObject* fightingBoard = nullptr;
    bv::GameObject* FightCamera = nullptr;
    bv::Vec3 positionCam{};
    float timeDelta = 0;
    bv::GameObject* foodDummy1 = nullptr;
    bv::GameObject* foodDummy2 = nullptr;
    bv::GameObject* followTransform1 = nullptr;
    bv::GameObject* followTransform2 = nullptr;
    float tempTime = 0;
    bv::GameObject* btnToggleMgn = nullptr;
    bv::GameObject* _mainCam = nullptr;
    bv::GameObject* selectObj = nullptr;
    bv::GameObject* eatCamMeat = nullptr;
    bv::GameObject* eatCamGrass = nullptr;
    WorldCamera* WorldCam = nullptr;
    int32_t moveFlag = 0, eatFlag = 0, attackFlag = 0;
    int32_t tempFlag = 0;
    float fightLength = 4;

    void start() override;
    void update() override;

    void SetDestPosition(float x, float y, float z);
    void SetDestPosition(bv::Vec3 p) { SetDestPosition(p.x, p.y, p.z); }
    void SetInitAgentObj(bv::GameObject* object);
    void AgentObjNull() { agentObj = nullptr; }
    bool GetIsAgentObj() const { return agentObj != nullptr; }
    void SetIsMoveTrue();
    void SetInitIsMove();
    bool GetIsMove() const { return isMove; }
    void SetIsEat();
    void SetInitEat();
    bool GetIsEat() const { return isEat; }
    void SetIsAttack();
    void SetInitIsAttack();
    bool GetIsAttack() const { return isAttack; }
    int32_t GetTempFlag() const { return tempFlag; }
    void SetReverse();
    void SetCharactorEdgeLing();

    // seconds the current fight has been staged (0 while none is)
    float fightTime() const { return fightTime_; }
    bool fightStaged() const { return fightTarget_ != nullptr; }

private:
    void attackStep();
    bool eatAt(bv::GameObject* spot, float reach, bv::GameObject* view, bv::GameObject* wayBack,
               bool meat);
    void endFight();
    void setState(bv::GameObject* dino, float state);

    float fightTime_ = 0;
    bv::GameObject* fightTarget_ = nullptr; // wandering paused while the fight is staged
};

// The float parameter "State" of a dinosaur's animator (no animator: nothing happens).
void setDinoState(bv::GameObject* dino, float state);
float dinoState(const bv::GameObject* dino);

} // namespace brimvale
