// Canvas scaling and anchored rectangles.

#include "engine/ui/UI.h"
#include "tests/ui/UIFixture.h"

namespace bvtest {
namespace {

using bv::Rect;
using bv::Vec2;

// Checks the layout arithmetic in two ways: direct calls on a Canvas and a UIRect with no scene
// around them, then a small hierarchy run through frames. The tables feed one case at a time into
// scaleFactor or rectIn, and the hierarchy test reads its results back through UI::screenRect.
// Rectangles are compared here field by field, within a thousandth of a unit, and the label passed
// in tells which case failed.
void expectRect(Rect actual, Rect expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
}

TEST(CanvasScale, BlendsWidthAndHeightMatchOnALogScale) {
    struct Case {
        Vec2 screen;
        float match;
        float expected;
    };
    // The two ratios are blended as exponents, so a match m gives widthRatio^(1-m) *
    // heightRatio^m. For 2560x720 the ratios are 2 and 1, and a match of 0.36 gives 2^0.64, about
    // 1.56, where a straight average would give 1.64.
    const Case cases[] = {
        {{1920, 1080}, 0, 1.5f}, // same aspect: every match agrees
        {{1920, 1080}, 1, 1.5f},
        {{1920, 720}, 0, 1.5f}, // wider screen: width match scales up
        {{1920, 720}, 1, 1.0f}, // height match keeps the height
        {{1920, 720}, 0.5f, std::sqrt(1.5f)},
        {{2560, 720}, 0.36f, std::exp2(0.64f)}, // the guided help's balance
    };
    bv::Canvas canvasSettings;
    canvasSettings.referenceWidth = 1280;
    canvasSettings.referenceHeight = 720;
    for (const Case& c : cases) {
        canvasSettings.match = c.match;
        EXPECT_NEAR(canvasSettings.scaleFactor(c.screen.x, c.screen.y), c.expected, 1e-4f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
}

TEST(UIRectLayout, AnchorsSizeAndPivotPlaceTheRectangle) {
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, position, size;
        Rect expected;
    };
    const Rect parent{0, 0, 200, 100};
    // Size is added to the span between the anchors: with margins the width is 200 - 20 = 180.
    // Position moves the pivot away from the matching point of that span, so the corner case has
    // its right edge at 200 - 5 = 195 and its left edge at 195 - 30 = 165.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 20}, {80, 40, 40, 20}},
        {"fills by default", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 200, 100}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -10},
         {10, 5, 180, 90}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {30, 30}, {165, 65, 30, 30}},
        {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 25}, {0, 0, 200, 25}},
        {"moved from the anchor",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {10, -20},
         {50, 10},
         {110, 30, 50, 10}},
    };
    for (const Case& c : cases) {
        bv::UIRect r;
        r.anchorMin = c.anchorMin;
        r.anchorMax = c.anchorMax;
        r.pivot = c.pivot;
        r.position = c.position;
        r.size = c.size;
        expectRect(r.rectIn(parent), c.expected, c.what);
    }
}

class Layout : public UIFixture {};

TEST_F(Layout, ElementsFollowTheCanvasScaleAndTheirParentsScale) {
    bv::GameObject* root = canvas();
    auto* c = root->getComponent<bv::Canvas>();
    c->referenceWidth = 320; // half the screen: everything doubles
    c->referenceHeight = 180;
    bv::GameObject* panel = element(root, "Panel", {10, 20}, {100, 50});
    bv::GameObject* icon = element(panel, "Icon", {0, 0}, {10, 10});
    bv::GameObject* bare = bv::GameObject::create("Bare", &panel->transform());
    frame();
    Rect r;
    ASSERT_TRUE(bv::UI::screenRect(*panel, r));
    expectRect(r, {20, 40, 200, 100}, "panel");
    ASSERT_TRUE(bv::UI::screenRect(*icon, r));
    expectRect(r, {20, 40, 20, 20}, "icon");
    ASSERT_TRUE(bv::UI::screenRect(*bare, r));
    expectRect(r, {20, 40, 200, 100}, "an element without a UIRect fills its parent");

    // a scale of 2 on the panel grows it about its pivot (its bottom-left) with its children
    panel->transform().setLocalScale({2, 2, 1});
    frame();
    ASSERT_TRUE(bv::UI::screenRect(*panel, r));
    expectRect(r, {20, 40, 400, 200}, "scaled panel");
    ASSERT_TRUE(bv::UI::screenRect(*icon, r));
    expectRect(r, {20, 40, 40, 40}, "icon of the scaled panel");
    // The canvas scale and the panel's scale multiply, 2 * 2 = 4, so the icon's 10 units cover 40
    // pixels.
    EXPECT_FLOAT_EQ(bv::UI::unitScale(*icon).x, 4);

    // Only the panel is switched off, yet the icon below it must lose its rectangle too.
    panel->setActive(false);
    frame();
    EXPECT_FALSE(bv::UI::screenRect(*icon, r));
}

} // namespace
} // namespace bvtest
