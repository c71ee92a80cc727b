/*
 * Pins down the maths conventions the engine relies on: left-handed axes, angles in degrees, Euler
 * order and the depth range. Vec3 results go through expectNear, which compares each component
 * within a tolerance.
 */
#include <gtest/gtest.h>

#include "engine/core/Math.h"

using namespace bv;

static void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, LeftHandedRotationConventions) {
    // +90 about Y turns forward (+Z) to right (+X); +90 about X tips forward down
    expectNear(Quat::euler(0, 90, 0) * Vec3::forward(), Vec3::right());
    expectNear(Quat::euler(90, 0, 0) * Vec3::forward(), {0, -1, 0});
    expectNear(Quat::euler(0, 0, 90) * Vec3::right(), {0, 1, 0});
    expectNear(cross(Vec3::up(), Vec3::forward()), Vec3::right());
}

TEST(MathTest, EulerOrderIsZThenXThenY) {
    Quat q = Quat::euler(30, 40, 50);
    // The rightmost factor acts on the vector first, so this product turns by 50 about Z, then 30
    // about X, then 40 about Y.
    Quat manual = Quat::angleAxis(40, Vec3::up()) * Quat::angleAxis(30, Vec3::right()) *
                  Quat::angleAxis(50, Vec3::forward());
    expectNear(q * Vec3{1, 2, 3}, manual * Vec3{1, 2, 3});
    expectNear(q.eulerAngles(), {30, 40, 50}, 1e-2f);
    // -20 comes back as 340 (-20 + 360), so compare recovered angles modulo a full turn.
    expectNear(Quat::euler(-20, 200, 0).eulerAngles(), {340, 200, 0}, 1e-2f);
}

TEST(MathTest, LookRotationPointsForward) {
    Vec3 dir = Vec3{1, 1, -2}.normalized();
    Quat q = Quat::lookRotation(dir);
    expectNear(q * Vec3::forward(), dir);
    // A level right axis means the look rotation adds no roll.
    EXPECT_NEAR(dot(q * Vec3::right(), Vec3::up()), 0, 1e-4);
}

TEST(MathTest, InverseAndPerspective) {
    Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler(10, 20, 30), {2, 2, 2});
    expectNear((m.inverse() * m).transformPoint({4, 5, 6}), {4, 5, 6});
    Mat4 p = Mat4::perspective(60, 1.5f, 0.3f, 1000);
    // The near plane at 0.3 maps to -1 and the far plane at 1000 to 1.
    EXPECT_NEAR(p.transformPoint({0, 0, 0.3f}).z, -1, 1e-4);
    EXPECT_NEAR(p.transformPoint({0, 0, 1000}).z, 1, 1e-3);
}
