/*
 * Gives the engine its small value types for geometry and colour, with free functions on floats,
 * vectors and quaternions beside them. The short operations are defined inline, while longer ones,
 * such as building a Quat from angles or inverting a Mat4, are only declared. Values flow from
 * angles to a Quat, then with a translation and a scale into a Mat4 through trs(), and from there
 * onto points and directions. The types hold plain floats and no shared state.
 */
#pragma once
// Vectors, quaternions and matrices in the engine's convention: left-handed, +Y up, +Z forward,
// +X right; Euler angles in degrees applied Z, then X, then Y; a positive rotation turns clockwise
// when looking along its axis (so +90 about Y takes +Z to +X).

#include <cmath>
#include <cstdint>

namespace bv {

constexpr float Pi = 3.14159265358979323846f;
// Multiplying degrees by this gives radians, so 90 becomes about 1.5708. Angles in this header are
// in degrees, while std::sin and its kin take radians.
constexpr float Deg2Rad = Pi / 180.0f;
constexpr float Rad2Deg = 180.0f / Pi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    // The floats are compared exactly, so two results that differ only by rounding are unequal,
    // and a NaN component makes a value unequal to itself.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    // Index 0 is x, 1 is y, and any other value gives z, so callers keep i within 0 to 2.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // Spares the square root when lengths are only compared; the limit must then be squared too,
    // 25 for a length of 5.
    constexpr float sqrLength() const { return x * x + y * y + z * z; }
    Vec3 normalized() const {
        float l = length();
        // A vector too short to have a usable direction gives zero instead of being divided by
        // almost nothing, so callers may get length 0 rather than 1. (3, 0, 4) has length 5 and
        // becomes (0.6, 0, 0.8).
        return l > 1e-12f ? *this / l : Vec3{};
    }
    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
};

constexpr Vec3 operator*(float s, Vec3 v) {
    return v * s;
}
constexpr float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    // The order of the operands sets the sign: right() with up() gives (0, 0, 1), which is
    // forward(), and the swapped pair gives (0, 0, -1).
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 scale(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float distance(Vec3 a, Vec3 b) {
    return (a - b).length();
}
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) {
    // t is not clamped, so values outside 0 to 1 run past the ends: t = 1.5 between x = 0 and x =
    // 10 gives 15.
    return a + (b - a) * t;
}
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta);

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vec4(Vec3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    // Drops w without dividing by it.
    constexpr Vec3 xyz() const { return {x, y, z}; }
    constexpr bool operator==(const Vec4&) const = default;
};

struct Color {
    // A default colour is opaque white, whereas the vectors default to zeros.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

// Screen or viewport rectangle; for viewports the values are fractions of the screen.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const Rect&) const = default;
    constexpr bool contains(Vec2 p) const {
        // The low edges belong to the rectangle and the high edges do not: with x = 0 and width =
        // 10, a point at 0 is inside and one at 10 is outside. A point on the edge between two
        // neighbours therefore belongs to one of them, and a rectangle of zero width holds no
        // point.
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // q and -q stand for the same rotation yet compare unequal here.
    constexpr bool operator==(const Quat&) const = default;

    static constexpr Quat identity() { return {0, 0, 0, 1}; }
    static Quat angleAxis(float degrees, Vec3 axis);
    // Z, then X, then Y, in degrees.
    static Quat euler(float xDeg, float yDeg, float zDeg);
    static Quat euler(Vec3 deg) { return euler(deg.x, deg.y, deg.z); }
    // Rotation whose +Z points along forward and whose +Y is as close to up as possible.
    static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());
    static Quat fromToRotation(Vec3 from, Vec3 to);

    Quat operator*(Quat o) const;
    Vec3 operator*(Vec3 v) const;
    // This is the conjugate, which undoes the rotation only when the quaternion has unit length.
    Quat inverse() const { return {-x, -y, -z, w}; }
    Quat normalized() const;
    // Euler angles in degrees, each in [0, 360), consistent with euler().
    Vec3 eulerAngles() const;
};

float dot(Quat a, Quat b);
Quat slerp(Quat a, Quat b, float t);
Quat rotateTowards(Quat from, Quat to, float maxDegrees);
float angle(Quat a, Quat b); // degrees

// Column-major 4x4 matrix (m[col*4+row]), acting on column vectors.
struct Mat4 {
    // The default is the identity, which identity() relies on when it returns {}.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return {}; }
    static Mat4 translation(Vec3 t);
    static Mat4 rotation(Quat q);
    static Mat4 scaling(Vec3 s);
    static Mat4 trs(Vec3 t, Quat r, Vec3 s);
    // Left-handed view space (+Z forward) to OpenGL clip space.
    static Mat4 perspective(float fovYDeg, float aspect, float zNear, float zFar);
    static Mat4 orthographic(float halfHeight, float aspect, float zNear, float zFar);

    // Row 1 of column 3 is m[13], since 3 * 4 + 1 = 13.
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    Mat4 operator*(const Mat4& o) const;
    Vec4 operator*(Vec4 v) const;
    Vec3 transformPoint(Vec3 p) const;  // w = 1, divides by w
    Vec3 transformVector(Vec3 v) const; // w = 0
    Mat4 inverse() const;
    Mat4 transposed() const;
};

constexpr float clamp(float v, float lo, float hi) {
    // lo is tested first, so lo must not exceed hi; NaN fails both tests and comes back unchanged.
    return v < lo ? lo : (v > hi ? hi : v);
}
constexpr float clamp01(float v) {
    return clamp(v, 0.0f, 1.0f);
}
constexpr float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
float repeat(float t, float length);
float pingPong(float t, float length);
float deltaAngle(float current, float target);
float moveTowards(float current, float target, float maxDelta);

} // namespace bv
