#pragma once
// The root of a screen-space interface. Its children are laid out in reference pixels and drawn
// over the 3D view: canvases in sortOrder (equal orders in the order they became active), each in
// hierarchy order, a parent below its children.
//
// Scaling: the reference resolution is stretched to the screen by a factor between matching the
// width (match 0) and matching the height (match 1), blended on a logarithmic scale so that 0.5
// weighs a doubling of either side alike. A canvas under another canvas is laid out as a plain
// element of the outer one.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/InstanceList.h"

namespace bv {

class Canvas : public Component {
public:
    float referenceWidth = 1280;
    float referenceHeight = 720;
    float match = 0; // 0 width .. 1 height
    int sortOrder = 0;
    bool inputEnabled = true; // false: nothing on this canvas can be pressed; it still draws

    void setMatch(float m) { match = clamp01(m); }
    void setInputEnabled(bool on) { inputEnabled = on; }

    // Screen pixels per reference pixel.
    float scaleFactor(float screenWidth, float screenHeight) const;
    float scaleFactor() const;
    // The canvas in reference pixels for the current screen.
    Vec2 size() const;

    void onEnable() override;
    void onDisable() override;

    // Enabled canvases, in the order they became enabled.
    static const std::vector<Canvas*>& all() { return InstanceList<Canvas>::all(); }
    // The canvas an object belongs to: its nearest enabled ancestor-or-self canvas, or null.
    static Canvas* of(const GameObject& obj);
    // The outermost enabled canvas above or at obj, or null.
    static Canvas* rootOf(const GameObject& obj);
};

} // namespace bv
