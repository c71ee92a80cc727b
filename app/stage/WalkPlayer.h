#pragma once
// A body held by an attractor (each physics step), with the engine's gravity off and its
// rotation left to the attractor alone. In item mode it is a falling coin carrier: on entering
// a volume tagged "Terrain" it hands its first child, the coin, to the ground and disappears
// ("코인 에러 : " + its name when it cannot).

#include "engine/core/Component.h"

namespace brimvale {

class MoveCharacterToRotation;
class Planet;

class WalkPlayer : public bv::Component {
public:
    Planet* attractor = nullptr;
    MoveCharacterToRotation* dinoCharacter = nullptr;
    bool item = false;

    void start() override;
    void fixedUpdate() override;
    void onTriggerEnter(bv::Collider& other) override;

    void BlackOut();

private:
    bv::Transform* myTransform = nullptr;
};

} // namespace brimvale
