/*
 * Turns a collider description and a pose into a world-space volume, then works on that volume
 * alone. placeVolume fills both the box and the sphere size whatever the shape; bounds and
 * overlaps then read the size that the shape selects. The functions keep no state, and the overlap
 * tests compare so that exact contact counts as a hit.
 */
#include "platform/physics/volume.h"

#include <algorithm>
#include <cmath>

namespace sky::physics {

Axes axesOf(Quat q) {
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A near-zero quaternion has no direction to normalise, so the default world axes stand in,
    // meaning no rotation.
    if (n < 1e-12f) return {};
    float x = q.x / n, y = q.y / n, z = q.z / n, w = q.w / n;
    Axes a;
    a.u[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)};
    a.u[1] = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
    a.u[2] = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)};
    return a;
}

static Vec3 absv(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// The absolute value matters for mirrored scales: the tests below take half extents as
// non-negative distances.
Vec3 scaledHalf(const BodyDesc& d, Vec3 scale) { return absv(Vec3::scaleOf(d.halfExtents, scale)); }

float scaledRadius(const BodyDesc& d, Vec3 scale) {
    Vec3 s = absv(scale);
    return std::fabs(d.radius) * std::max({s.x, s.y, s.z});
}

Volume placeVolume(const BodyDesc& d, const Transform& pose) {
    Volume v;
    v.shape = d.shape;
    v.axes = axesOf(pose.rotation);
    // The offset keeps the sign of the scale, unlike the sizes, so a mirrored object carries its
    // collider to the opposite side.
    Vec3 c = Vec3::scaleOf(d.centre, pose.scale);
    v.centre = pose.position + v.axes.u[0] * c.x + v.axes.u[1] * c.y + v.axes.u[2] * c.z;
    v.half = scaledHalf(d, pose.scale);
    v.radius = scaledRadius(d, pose.scale);
    return v;
}

Aabb bounds(const Volume& v) {
    Vec3 e;
    if (v.shape == Shape::Sphere) {
        e = {v.radius, v.radius, v.radius};
    } else {
        const Vec3* u = v.axes.u;
        // Each box axis adds its reach along the world axis. A box with halves of 1 turned 45
        // degrees about z reaches 0.707 + 0.707 = 1.414 in x.
        e.x = std::fabs(u[0].x) * v.half.x + std::fabs(u[1].x) * v.half.y + std::fabs(u[2].x) * v.half.z;
        e.y = std::fabs(u[0].y) * v.half.x + std::fabs(u[1].y) * v.half.y + std::fabs(u[2].y) * v.half.z;
        e.z = std::fabs(u[0].z) * v.half.x + std::fabs(u[1].z) * v.half.y + std::fabs(u[2].z) * v.half.z;
    }
    return {v.centre - e, v.centre + e};
}

static float comp(Vec3 v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

static bool sphereSphere(const Volume& a, const Volume& b) {
    float r = a.radius + b.radius;
    return (a.centre - b.centre).sqrLength() <= r * r;
}

static bool sphereBox(const Volume& s, const Volume& b) {
    Vec3 d = s.centre - b.centre;
    float sq = 0;
    for (int i = 0; i < 3; ++i) {
        float t = dot(d, b.axes.u[i]);
        float h = comp(b.half, i);
        // Distance beyond the face on this axis: t = 3 with h = 2 gives 1, and t = -3 gives -1. A
        // centre inside the box gives 0 on all three axes and so overlaps.
        float out = t > h ? t - h : t < -h ? t + h : 0.f;
        sq += out * out;
    }
    return sq <= s.radius * s.radius;
}

// Separating axis test of two oriented boxes: the three face normals of each and the
// nine edge-edge cross products. The small epsilon keeps near-parallel edges, whose
// cross product is nearly zero, from producing a false separating axis.
static bool boxBox(const Volume& a, const Volume& b) {
    float R[3][3], AbsR[3][3];
    const float eps = 1e-6f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            R[i][j] = dot(a.axes.u[i], b.axes.u[j]);
            AbsR[i][j] = std::fabs(R[i][j]) + eps;
        }
    Vec3 d = b.centre - a.centre;
    float t[3] = {dot(d, a.axes.u[0]), dot(d, a.axes.u[1]), dot(d, a.axes.u[2])};
    float ea[3] = {a.half.x, a.half.y, a.half.z};
    float eb[3] = {b.half.x, b.half.y, b.half.z};

    for (int i = 0; i < 3; ++i) {
        float rb = eb[0] * AbsR[i][0] + eb[1] * AbsR[i][1] + eb[2] * AbsR[i][2];
        if (std::fabs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * AbsR[0][j] + ea[1] * AbsR[1][j] + ea[2] * AbsR[2][j];
        // Rotates the offset from a's axes into b's by reusing R.
        float tj = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::fabs(tj) > ra + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        // The cross axis is perpendicular to a's axis i and b's axis j, so those extents add
        // nothing and only the other two of each box count.
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = ea[i1] * AbsR[i2][j] + ea[i2] * AbsR[i1][j];
            float rb = eb[j1] * AbsR[i][j2] + eb[j2] * AbsR[i][j1];
            float tl = t[i2] * R[i1][j] - t[i1] * R[i2][j];
            if (std::fabs(tl) > ra + rb) return false;
        }
    }
    return true;
}

bool overlaps(const Volume& a, const Volume& b) {
    // sphereBox needs the sphere first, so a box-sphere pair is swapped on the next line.
    if (a.shape == Shape::Sphere) return b.shape == Shape::Sphere ? sphereSphere(a, b) : sphereBox(a, b);
    return b.shape == Shape::Sphere ? sphereBox(b, a) : boxBox(a, b);
}

}  // namespace sky::physics
