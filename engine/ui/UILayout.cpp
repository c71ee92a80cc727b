/*
 * Flattens the active canvases into one list of elements with screen rectangles, in drawing order.
 * build adds each root canvas and visitChildren descends from it, deriving each child's mapping to
 * the screen from its parent's. The list order carries meaning: drawing goes forward through it
 * and hitTest backward. Indices and element pointers hold only until the next build or clear.
 */
#include "engine/ui/UILayout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/HitArea.h"
#include "engine/ui/UIRect.h"

namespace bv {
namespace {

// Negative scales swap the edges, so they are sorted here to keep width and height from going
// negative.
Rect normalized(float x0, float y0, float x1, float y1) {
    return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

} // namespace

void UILayout::clear() {
    elements_.clear();
    index_.clear();
}

// Any HitArea on the object takes over the decision: if all are disabled the element cannot be
// pressed, even with a raycastTarget graphic.
bool UILayout::isHittable(const GameObject& obj) {
    auto areas = obj.getComponents<HitArea>();
    if (!areas.empty())
        return std::any_of(areas.begin(), areas.end(), [](HitArea* a) { return a->enabled(); });
    for (Graphic* g : obj.getComponents<Graphic>())
        if (g->enabled() && g->raycastTarget)
            return true;
    return false;
}

void UILayout::build(Vec2 screen) {
    clear();
    std::vector<Canvas*> roots;
    // A canvas nested in another is not a root; it is reached as an ordinary child and uses its
    // root's scale and input setting.
    for (Canvas* c : Canvas::all())
        if (c->isActiveAndEnabled() && Canvas::rootOf(c->gameObject()) == c)
            roots.push_back(c);
    // Stable, so canvases with equal sortOrder keep their order from Canvas::all().
    std::stable_sort(roots.begin(), roots.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    for (Canvas* c : roots) {
        const float s = c->scaleFactor(screen.x, screen.y);
        UIElement root;
        root.object = &c->gameObject();
        root.canvas = c;
        // Dividing by the scale gives the size in reference pixels: a 1920 pixel wide screen at
        // scale 2 is 960 wide.
        root.rect = {0, 0, screen.x / s, screen.y / s};
        root.screen = {0, 0, screen.x, screen.y};
        root.scale = {s, s};
        root.hittable = c->inputEnabled && isHittable(*root.object);
        index_[root.object] = static_cast<int>(elements_.size());
        elements_.push_back(root);
        visitChildren(static_cast<int>(elements_.size()) - 1);
    }
}

void UILayout::visitChildren(int parentIndex) {
    GameObject* parentObj = elements_[parentIndex].object;
    for (Transform* t : parentObj->transform().children()) {
        GameObject& obj = t->gameObject();
        // Skips the whole subtree, so descendants of an inactive object get no element.
        if (!obj.activeSelf() || obj.isDestroyed())
            continue;
        // A copy, since a reference into elements_ would dangle once push_back reallocates.
        const UIElement parent = elements_[parentIndex]; // the vector grows below
        UIElement e;
        e.object = &obj;
        e.canvas = parent.canvas;
        e.parent = parentIndex;
        Vec2 pivot{0.5f, 0.5f};
        e.rect = parent.rect;
        if (UIRect* r = obj.getComponent<UIRect>()) {
            e.rect = r->rectIn(parent.rect);
            pivot = r->pivot;
        }
        const Vec2 p{e.rect.x + e.rect.width * pivot.x, e.rect.y + e.rect.height * pivot.y};
        const Vec3 ls = obj.transform().localScale();
        e.scale = {parent.scale.x * ls.x, parent.scale.y * ls.y};
        // Chosen so that the pivot p lands on the same screen point with or without the local
        // scale. With parent scale 1 and offset 0, a rectangle from 100 to 150 scaled by 2 about
        // its centre 125 gets offset -125 and covers 75 to 175.
        e.offset = {parent.offset.x + (parent.scale.x - e.scale.x) * p.x,
                    parent.offset.y + (parent.scale.y - e.scale.y) * p.y};
        e.screen = normalized(e.offset.x + e.scale.x * e.rect.x, e.offset.y + e.scale.y * e.rect.y,
                              e.offset.x + e.scale.x * (e.rect.x + e.rect.width),
                              e.offset.y + e.scale.y * (e.rect.y + e.rect.height));
        e.hittable = e.canvas->inputEnabled && isHittable(obj);
        index_[&obj] = static_cast<int>(elements_.size());
        elements_.push_back(e);
        // Recursing right after the push keeps a child's subtree ahead of its next sibling.
        visitChildren(static_cast<int>(elements_.size()) - 1);
    }
}

const UIElement* UILayout::find(const GameObject* obj) const {
    int i = indexOf(obj);
    return i < 0 ? nullptr : &elements_[i];
}

int UILayout::indexOf(const GameObject* obj) const {
    auto it = index_.find(obj);
    return it == index_.end() ? -1 : it->second;
}

int UILayout::hitTest(Vec2 p) const {
    // Backward, so the element drawn last, on top, is found first.
    for (int i = static_cast<int>(elements_.size()) - 1; i >= 0; --i) {
        const UIElement& e = elements_[i];
        if (e.hittable && e.screen.contains(p))
            return i;
    }
    return -1;
}

} // namespace bv
