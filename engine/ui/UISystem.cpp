/*
 * Turns touches into presses, drags, releases and clicks on interface objects, and draws the
 * interface through an overlay of the render system. beginFrame() rebuilds the layout, hit-tests
 * the touches, records in presses_ which object owns a new finger and sends that finger's later
 * phases to the owner. The same pass fills overInterface_, which isPointerOverUI() reads until the
 * next frame. draw() rebuilds the layout again and applies the controls' looks before the renderer
 * runs. Hit indexes point into layout_.elements() and hold only until the next relayout().
 */
#include "engine/ui/UISystem.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteBatch.h"
#include "engine/ui/HitArea.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIRenderer.h"
#include "engine/ui/VideoPlayer.h"

namespace bv {
namespace {

UISystem* currentSystem = nullptr;

// Walks a copy of the component list, since a handler may add components and that would invalidate
// iteration over the live list. Activity is tested just before each call, so a handler that an
// earlier one disabled is passed over.
template <class F> void forEachHandler(GameObject* target, F&& f) {
    std::vector<Component*> snapshot;
    for (auto& c : target->components())
        snapshot.push_back(c.get());
    for (Component* c : snapshot)
        if (auto* h = dynamic_cast<PointerHandler*>(c); h && c->isActiveAndEnabled())
            Engine::guarded("pointer handler", [&] { f(*h); });
}

// A HitArea counts even when disabled, so that pressTarget() stops at it and can refuse the press
// instead of handing it to a parent. Handlers count only while active and enabled.
bool takesPress(const GameObject& obj) {
    if (!obj.getComponents<HitArea>().empty())
        return true;
    for (auto& c : obj.components())
        if (dynamic_cast<PointerHandler*>(c.get()) && c->isActiveAndEnabled())
            return true;
    return false;
}

} // namespace

UISystem::UISystem() : renderer_(std::make_unique<UIRenderer>()) {
    // Systems nest: the newest one is current, and its destructor brings back the one before it.
    previous_ = currentSystem;
    currentSystem = this;
}

UISystem::~UISystem() {
    // The callback captures this, so it must not outlive the system. The owner is touched only
    // while it is still the current render system.
    if (overlayOwner_ && overlayOwner_ == RenderSystem::current())
        overlayOwner_->removeOverlay(overlayId_);
    if (currentSystem == this)
        currentSystem = previous_;
}

UISystem* UISystem::current() {
    return currentSystem;
}

void UISystem::relayout() {
    layout_.build(UI::screenSize());
}

// Needs a valid index. With a plain label at index 5 whose parent is a button at 3, the loop skips
// 5 and returns the object of 3. Null means the press is refused.
GameObject* UISystem::pressTarget(int hit) const {
    const auto& elements = layout_.elements();
    for (int i = hit; i >= 0; i = elements[i].parent) {
        const GameObject& obj = *elements[i].object;
        if (!takesPress(obj))
            continue;
        auto areas = obj.getComponents<HitArea>();
        bool anyArea = false;
        for (HitArea* a : areas)
            anyArea = anyArea || a->enabled();
        // One enabled area is enough to accept; with all of them disabled the search stops here,
        // and no ancestor gets the press.
        if (!areas.empty() && !anyArea)
            return nullptr;
        for (Selectable* s : obj.getComponents<Selectable>())
            if (s->isActiveAndEnabled() && !s->interactable)
                return nullptr;
        return elements[i].object;
    }
    // Nothing up to the root takes presses, so the hit object itself still receives the click.
    return elements[hit].object;
}

void UISystem::pointerDown(GameObject* target, const PointerEvent& e) {
    forEachHandler(target, [&](PointerHandler& h) { h.onPointerDown(e); });
}

void UISystem::pointerDrag(GameObject* target, const PointerEvent& e) {
    forEachHandler(target, [&](PointerHandler& h) { h.onPointerDrag(e); });
}

void UISystem::pointerUp(GameObject* target, const PointerEvent& e) {
    forEachHandler(target, [&](PointerHandler& h) { h.onPointerUp(e); });
}

void UISystem::click(GameObject* target, const PointerEvent& e) {
    std::vector<Component*> snapshot;
    for (auto& c : target->components())
        snapshot.push_back(c.get());
    for (Component* c : snapshot)
        if (c->isActiveAndEnabled())
            Engine::guarded("pointer click", [&] { c->onPointerClick(e); });
}

void UISystem::beginFrame() {
    relayout();
    overInterface_.clear();
    const std::vector<Touch> touches = Input::touches();
    for (const Touch& t : touches) {
        const int hit = layout_.hitTest(t.position);
        PointerEvent e{t.position, t.fingerId, nullptr};
        if (t.phase == TouchPhase::Began) {
            Press p;
            // While a video plays, a new touch belongs to it: the element under the finger is not
            // looked up.
            if (VideoPlayer::cancelAllByTouch()) {
                p.swallowed = true;
            } else if (hit >= 0) {
                p.onInterface = true;
                p.target = pressTarget(hit);
            }
            presses_[t.fingerId] = p;
            if (p.target) {
                e.target = p.target;
                pointerDown(p.target, e);
            }
        }
        auto it = presses_.find(t.fingerId);
        const bool held = it != presses_.end();
        // A finger that began on the interface stays over it when dragged off. This is computed
        // before the press is erased, so the frame of the release still counts.
        overInterface_[t.fingerId] = hit >= 0 || !VideoPlayer::playing().empty() ||
                                     (held && (it->second.onInterface || it->second.swallowed));
        if (!held || t.phase == TouchPhase::Began)
            continue;
        Press& p = it->second;
        if (p.target && !alive(p.target))
            p.target = nullptr; // gone or hidden meanwhile
        e.target = p.target;
        if (t.phase == TouchPhase::Moved && p.target) {
            pointerDrag(p.target, e);
        } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            GameObject* target = p.target;
            // Owners are compared, not hits: pressing a button's label and releasing on its
            // picture is still a click.
            const bool clicked = t.phase == TouchPhase::Ended && target && !p.swallowed &&
                                 hit >= 0 && pressTarget(hit) == target;
            // p refers into the erased entry, so target, clicked and e are filled in beforehand.
            presses_.erase(it);
            if (target) {
                pointerUp(target, e);
                if (clicked)
                    click(target, e);
            }
        }
    }
    // fingers that vanished without an end (the input was reset) let go too
    for (auto it = presses_.begin(); it != presses_.end();) {
        bool present = false;
        for (const Touch& t : touches)
            present = present || t.fingerId == it->first;
        if (present) {
            ++it;
            continue;
        }
        GameObject* target = it->second.target;
        const int finger = it->first;
        // Such a finger gets an up but no click; its target and id are copied first because the
        // entry goes away.
        it = presses_.erase(it);
        if (alive(target))
            pointerUp(target, {Input::mousePosition(), finger, target});
    }
}

bool UISystem::isPointerOverUI(int fingerId) const {
    auto it = overInterface_.find(fingerId);
    return it != overInterface_.end() && it->second;
}

bool UISystem::isPointerOverUI() const {
    if (!VideoPlayer::playing().empty())
        return true;
    // Touches of this frame decide alone; the mouse position is asked only when there are none.
    if (!overInterface_.empty()) {
        for (const auto& [finger, over] : overInterface_)
            if (over)
                return true;
        return false;
    }
    return layout_.hitTest(Input::mousePosition()) >= 0;
}

GameObject* UISystem::objectAt(Vec2 p) const {
    const int hit = layout_.hitTest(p);
    return hit < 0 ? nullptr : layout_.elements()[hit].object;
}

// Runs every render but registers only when the current render system has changed. A null one is
// remembered too, so the next to appear gets the overlay.
void UISystem::ensureOverlay() {
    RenderSystem* rs = RenderSystem::current();
    if (rs == overlayOwner_)
        return;
    overlayOwner_ = rs;
    if (!rs)
        return;
    overlayId_ = rs->addOverlay(
        OverlayOrder, [this](SpriteBatch& batch) { draw(batch, batch.width(), batch.height()); });
}

void UISystem::render() {
    ensureOverlay();
}

void UISystem::draw(SpriteBatch& batch, int screenWidth, int screenHeight) {
    // Objects may have moved or changed since beginFrame(), so the layout from the start of the
    // frame is not reused.
    relayout();
    for (const UIElement& e : layout_.elements())
        for (Selectable* s : e.object->getComponents<Selectable>())
            s->applyLook();
    renderer_->draw(batch, layout_, screenWidth, screenHeight);
}

} // namespace bv
