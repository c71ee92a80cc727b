// Easing curves and their names.

#include <gtest/gtest.h>

#include "engine/tween/Easing.h"

namespace bvtest {
namespace {

using bv::Ease;

// Runs the easing curves through applyEase and their names through easeName and easeFromName. The
// first test walks this table, so a curve left out of it is not covered there. The other two tests
// use hand-picked values and spellings.
constexpr Ease AllEases[] = {
    Ease::Linear,     Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic,   Ease::OutCubic,
    Ease::InOutCubic, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InExpo,    Ease::OutExpo,
    Ease::InOutExpo,  Ease::InBack, Ease::OutBack, Ease::OutBounce, Ease::OutElastic};

TEST(Easing, EveryCurveStartsAtZeroEndsAtOneAndKeepsItsName) {
    for (Ease e : AllEases) {
        const std::string name = bv::easeName(e);
        EXPECT_NEAR(bv::applyEase(e, 0), 0, 1e-5f) << name;
        EXPECT_NEAR(bv::applyEase(e, 1), 1, 1e-5f) << name;
        // progress outside 0..1 is clamped, so a late frame never overshoots the end
        EXPECT_NEAR(bv::applyEase(e, 1.5f), 1, 1e-5f) << name;
        // The name is read back into a separate variable; the ASSERT ends the test if that fails,
        // since comparing it would then mean nothing.
        Ease back = Ease::Linear;
        ASSERT_TRUE(bv::easeFromName(name, back)) << name;
        EXPECT_EQ(back, e) << name;
    }
}

TEST(Easing, CurvesHaveTheirShape) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // Expected values follow the formulas: InExpo at 0.5 is 2^(10 * 0.5 - 10) = 1/32, OutExpo
    // mirrors it, and OutQuad is 1 - (1 - 0.5)^2 = 0.75.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::OutExpo, 0.5f, 1 - 1.0f / 32}, // most of the way at half time
        {Ease::InExpo, 0.5f, 1.0f / 32},
        {Ease::InOutExpo, 0.5f, 0.5f},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(bv::applyEase(c.ease, c.t), c.expected, 1e-5f) << bv::easeName(c.ease);
}

TEST(Easing, NamesAreReadWithoutCaseOrPrefix) {
    Ease e = Ease::Linear;
    EXPECT_TRUE(bv::easeFromName("EaseOutExpo", e));
    EXPECT_EQ(e, Ease::OutExpo);
    EXPECT_TRUE(bv::easeFromName("inOutSine", e));
    EXPECT_EQ(e, Ease::InOutSine);
    // An unknown name is reported through the return value.
    EXPECT_FALSE(bv::easeFromName("wobbly", e));
}

} // namespace
} // namespace bvtest
