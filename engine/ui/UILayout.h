#pragma once
// One layout pass over the active canvases: every active element's rectangle on screen, in
// drawing order (canvases by sort order, each depth first, a parent before its children), and
// which of them can be pressed. Internal to engine/ui; UISystem rebuilds it at the start of each
// frame (for input) and before drawing.

#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

namespace bv {

class Canvas;
class GameObject;

struct UIElement {
    GameObject* object = nullptr;
    Canvas* canvas = nullptr; // the root canvas drawing it
    int parent = -1;          // index of the parent element; -1 for a canvas
    Rect rect;                // in the parent's space (reference pixels)
    Rect screen;              // pixels, origin bottom-left
    Vec2 offset, scale{1, 1}; // own space to screen: offset + scale * point
    bool hittable = false;    // can be pressed (and blocks what lies below)
};

class UILayout {
public:
    void build(Vec2 screenSize);
    void clear();

    const std::vector<UIElement>& elements() const { return elements_; }
    const UIElement* find(const GameObject* obj) const;
    int indexOf(const GameObject* obj) const;
    // The topmost pressable element containing the point, or -1.
    int hitTest(Vec2 screenPoint) const;

private:
    void visitChildren(int parentIndex);
    static bool isHittable(const GameObject& obj);

    std::vector<UIElement> elements_;
    std::unordered_map<const GameObject*, int> index_;
};

} // namespace bv
