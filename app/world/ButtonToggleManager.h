#pragma once
// The world's action panel (attack, eat, move, close-up). Each button is a call-count toggle: a
// press with its counter even switches it on (its highlight shows, every other button and the
// back button stop taking presses), a press with its counter odd switches it off (every button
// usable again, unless the guided help holds them). InitBtnToggle puts the panel back to all off,
// as after a meal or a fight.
//
// The colliders are the HitAreas of the buttons: the parent of each highlight, and the back
// button. A missing highlight or button is skipped.

#include <cstdint>

#include "engine/core/Component.h"

namespace bv {
class HitArea;
}

namespace brimvale {

class ButtonToggleManager : public bv::Component {
public:
    bv::GameObject* attackBS = nullptr;
    bv::GameObject* eatBS = nullptr;
    bv::GameObject* moveBS = nullptr;
    bv::GameObject* detailBS = nullptr;
    bv::GameObject* backBtn = nullptr;
    int32_t flag1 = 0; // calls of ClickAttack
    int32_t flag2 = 0; // ClickEat
    int32_t flag3 = 0; // ClickMove
    int32_t flag4 = 0; // ClickDetail
    bv::HitArea* attackCollider = nullptr;
    bv::HitArea* eatCollider = nullptr;
    bv::HitArea* moveCollider = nullptr;
    bv::HitArea* detailCollider = nullptr;
    bv::HitArea* backCollider = nullptr;

    void start() override;

    void ClickAttack();
    void ClickEat();
    void ClickMove();
    void ClickDetail();
    void InitBtnToggle();
    void ONColliderAll();

private:
    void findColliders();
    void press(int32_t& counter, bv::GameObject* highlight, bv::HitArea* own);
    bool found_ = false;
};

} // namespace brimvale
