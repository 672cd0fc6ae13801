#pragma once
// Vectors, rotations and colours as the game sees them: x right across the field,
// y up the screen, z out of the field plane. Angles are in degrees.
#include <cmath>
#include <cstdint>

namespace sky {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

// Scores and counters that reach the end of the int range stay there instead of
// wrapping to the other end (which would also be undefined behaviour): tuning
// data may give any reward, and an endless game may run for ever.
constexpr int saturatingAdd(int a, int b) {
    int r = 0;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT32_MAX : INT32_MIN;
    return r;
}

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vec3&) const = default;

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float sqrLength() const { return x * x + y * y + z * z; }
    // A vector shorter than 0.00001 normalises to zero rather than to noise.
    Vec3 normalized() const {
        float l = length();
        return l < 0.00001f ? Vec3{} : Vec3{x / l, y / l, z / l};
    }
    static constexpr Vec3 scaleOf(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
};
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// Direction of fire of `deg` degrees, measured from +x toward +y.
inline Vec3 directionDeg(float deg) {
    return {std::cos(deg * kDeg2Rad), std::sin(deg * kDeg2Rad), 0};
}

// Unit quaternion; the default is the identity, no rotation.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    static Quat identity() { return {}; }
    static Quat axisAngle(Vec3 axis, float deg);
    // Rotation applied z, then x, then y (the usual order for Euler angles in degrees).
    static Quat euler(float xDeg, float yDeg, float zDeg);
    static Quat aroundZ(float deg) { return axisAngle({0, 0, 1}, deg); }

    Quat operator*(const Quat& q) const;
    Vec3 rotate(Vec3 v) const;
    Quat inverse() const { return {-x, -y, -z, w}; }
    Quat normalized() const;
    Vec3 eulerDeg() const;  // the inverse of euler(), each angle in [0, 360)
    bool operator==(const Quat&) const = default;
};

// The rotation a fraction t of the way from a to b, the short way round
// (normalised linear blend: exact at both ends, close enough between for the
// small turns of one physics step).
Quat nlerp(Quat a, Quat b, float t);

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
};

struct Hsv { float h = 0, s = 0, v = 0; };

// Standard HSV model on a 0..1 scale. Components outside 0..1 are clamped before
// converting back (a saturation of 1.2 draws as fully saturated), except that a hue
// of exactly 1 is the same colour as 0.
Hsv rgbToHsv(Color c);
Color hsvToRgb(float h, float s, float v);

// Column-major 4x4 matrix, the layout GL expects.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Mat4 trs(Vec3 t, Quat r, Vec3 s);
    static Mat4 perspective(float fovYDeg, float aspect, float nearZ, float farZ);
    // View matrix of a camera at `pos` with rotation `rot` whose forward axis is +z.
    static Mat4 view(Vec3 pos, Quat rot);
    Mat4 operator*(const Mat4& o) const;
    Vec3 transformPoint(Vec3 p) const;  // with the perspective divide
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    Mat4 inverse() const;
};

}  // namespace sky
