#pragma once
// Small helpers of the physics tests. Rotations are built here from axis and angle on
// their own, so that the reference geometry does not share the world's own conversion.
#include <cmath>
#include <cstdint>
#include <random>

#include "platform/core/math.h"
#include "platform/physics/world.h"

namespace sky::physics::testing {

inline Quat quatAxisAngle(Vec3 axis, float rad) {
    Vec3 a = axis.normalized();
    float s = std::sin(rad / 2);
    return {a.x * s, a.y * s, a.z * s, std::cos(rad / 2)};
}

// Rodrigues' formula: v turned by `rad` about the unit `axis`.
inline Vec3 rotateAbout(Vec3 axis, float rad, Vec3 v) {
    Vec3 k = axis.normalized();
    float c = std::cos(rad), s = std::sin(rad);
    return v * c + cross(k, v) * s + k * (dot(k, v) * (1 - c));
}

inline BodyDesc box(Vec3 half, uint64_t user, bool trigger = false) {
    BodyDesc d;
    d.shape = Shape::Box;
    d.halfExtents = half;
    d.trigger = trigger;
    d.user = user;
    return d;
}

inline BodyDesc sphere(float r, uint64_t user, bool trigger = false) {
    BodyDesc d;
    d.shape = Shape::Sphere;
    d.radius = r;
    d.trigger = trigger;
    d.user = user;
    return d;
}

inline BodyDesc dynamicBox(Vec3 half, uint64_t user, bool gravity = false) {
    BodyDesc d = box(half, user);
    d.hasBody = true;
    d.gravity = gravity;
    d.angularDrag = 0;
    return d;
}

inline Transform at(Vec3 p) { return {p, Quat{}, {1, 1, 1}}; }

}  // namespace sky::physics::testing
