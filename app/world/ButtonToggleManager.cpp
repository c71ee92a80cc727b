/*
 * Runs the action panel as a set of exclusive toggles. The Click methods pass their counter,
 * highlight and button to press, which reads the counter's parity to switch on or off. While one
 * action is on, the other buttons are disabled, so its own button is the way back. InitBtnToggle
 * and ONColliderAll restore the panel, and the HitAreas are looked up once and shared by all of
 * them.
 */
#include "app/world/ButtonToggleManager.h"

#include "app/menu/HelpManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/HitArea.h"

namespace brimvale {
namespace {

bv::HitArea* hitAreaOf(bv::GameObject* obj) {
    return obj ? obj->getComponent<bv::HitArea>() : nullptr;
}

bv::HitArea* buttonOf(bv::GameObject* highlight) {
    // The button is the highlight's parent, so moving a highlight in the hierarchy changes which
    // button is controlled.
    if (!highlight || !highlight->transform().parent())
        return nullptr;
    return hitAreaOf(&highlight->transform().parent()->gameObject());
}

void enable(bv::HitArea* collider, bool on) {
    if (collider)
        collider->setEnabled(on);
}

void show(bv::GameObject* highlight, bool on) {
    if (highlight)
        highlight->setActive(on);
}

} // namespace

void ButtonToggleManager::start() {
    findColliders();
}

// the guided help may press buttons before the panel's own start has run
void ButtonToggleManager::findColliders() {
    // The lookup runs once, even if it found nothing; highlights assigned later do not refresh the
    // stored colliders.
    if (found_)
        return;
    found_ = true;
    attackCollider = buttonOf(attackBS);
    eatCollider = buttonOf(eatBS);
    moveCollider = buttonOf(moveBS);
    detailCollider = buttonOf(detailBS);
    backCollider = hitAreaOf(backBtn);
}

void ButtonToggleManager::press(int32_t& counter, bv::GameObject* highlight, bv::HitArea* own) {
    findColliders();
    // Parity is read before the increment: counter 0 switches on and becomes 1, and the next press
    // sees 1, switches off and leaves 2.
    const bool switchingOff = counter % 2 == 1;
    ++counter;
    if (switchingOff) {
        ONColliderAll();
        for (bv::GameObject* h : {attackBS, eatBS, moveBS, detailBS})
            show(h, false);
        return;
    }
    for (bv::GameObject* h : {attackBS, eatBS, moveBS, detailBS})
        show(h, h == highlight);
    // The pressed button is left as it is, so that a second press can switch the action off.
    for (bv::HitArea* c : {attackCollider, eatCollider, moveCollider, detailCollider, backCollider})
        if (c != own)
            enable(c, false);
}

void ButtonToggleManager::ClickAttack() {
    press(flag1, attackBS, buttonOf(attackBS));
}

void ButtonToggleManager::ClickEat() {
    press(flag2, eatBS, buttonOf(eatBS));
}

void ButtonToggleManager::ClickMove() {
    press(flag3, moveBS, buttonOf(moveBS));
}

void ButtonToggleManager::ClickDetail() {
    press(flag4, detailBS, buttonOf(detailBS));
}

void ButtonToggleManager::InitBtnToggle() {
    findColliders();
    for (bv::GameObject* h : {attackBS, eatBS, moveBS, detailBS})
        show(h, false);
    ONColliderAll();
    // Counters must be cleared along with the highlights; a counter left at 1 would make the next
    // press switch off instead of on.
    flag1 = flag2 = flag3 = flag4 = 0;
}

void ButtonToggleManager::ONColliderAll() {
    // During guided help the disabled buttons stay disabled, although press and InitBtnToggle
    // still clear highlights and counters.
    if (HelpManager::helpMode)
        return;
    findColliders();
    for (bv::HitArea* c : {attackCollider, eatCollider, moveCollider, detailCollider, backCollider})
        enable(c, true);
}

} // namespace brimvale
