#pragma once
// The interface as an engine subsystem, right after input in every frame.
//
// Each frame it lays out the active canvases, then turns the frame's touches (the mouse acts as
// one) into presses: a touch that begins over a pressable element presses it; the element that
// takes the press is the nearest one at or above it with a control, a PointerHandler or a
// HitArea (else the element itself). Its handlers follow that finger (down, drag, up) wherever it
// goes; releasing it over the same element is a click, delivered as onPointerClick to that
// object's enabled components (the controls act on it). A non-interactable control, or a
// disabled HitArea on the way up, takes no press.
//
// In the render phase it adds its pass to the RenderSystem (when one runs): text meshes, the
// canvases, then a playing full-screen video.

#include <map>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Subsystem.h"
#include "engine/ui/UILayout.h"

namespace bv {

class GameObject;
class RenderSystem;
class SpriteBatch;
class UIRenderer;
struct PointerEvent;

class UISystem : public Subsystem {
public:
    static constexpr int Order = -900; // after InputSystem's beginFrame
    static constexpr int OverlayOrder = 0;

    UISystem();
    ~UISystem() override;
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    static UISystem* current();

    int order() const override { return Order; }
    void beginFrame() override;
    void render() override;

    bool isPointerOverUI() const;
    bool isPointerOverUI(int fingerId) const;
    // The topmost pressable element's object at a screen point, or null.
    GameObject* objectAt(Vec2 screenPoint) const;

    const UILayout& layout() const { return layout_; }
    void relayout();
    // Lays out and draws everything into the batch (what the render pass does).
    void draw(SpriteBatch& batch, int screenWidth, int screenHeight);

private:
    struct Press {
        Ref<GameObject> target;   // takes the press; null when nothing does (or gone)
        bool onInterface = false; // began over a pressable element
        bool swallowed = false;   // ended a video; goes nowhere
    };
    GameObject* pressTarget(int hitIndex) const;
    bool alive(const GameObject* obj) const { return obj && layout_.find(obj); }
    void pointerDown(GameObject* target, const PointerEvent& e);
    void pointerDrag(GameObject* target, const PointerEvent& e);
    void pointerUp(GameObject* target, const PointerEvent& e);
    void click(GameObject* target, const PointerEvent& e);
    void ensureOverlay();

    UILayout layout_;
    std::unique_ptr<UIRenderer> renderer_;
    std::map<int, Press> presses_;      // by finger
    std::map<int, bool> overInterface_; // by finger, this frame
    RenderSystem* overlayOwner_ = nullptr;
    int overlayId_ = 0;
    UISystem* previous_ = nullptr;
};

} // namespace bv
