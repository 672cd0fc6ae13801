/*
 * Does the arithmetic behind transforms and colours: quaternions are composed, blended and read
 * back as Euler angles, 4x4 matrices are built, multiplied and inverted, and colours go between
 * RGB and HSV. Rotations feed the matrices, since trs() turns the three unit axes to fill its
 * columns and view() inverts a trs() result. Products read right to left, so the right-hand factor
 * acts first on a point. No state is kept, and quaternion normalising and matrix inversion fall
 * back to the identity on degenerate input.
 */
#include "platform/core/math.h"

#include <algorithm>

namespace sky {

// The half angle is stored because rotate() in effect applies the quaternion twice, once on each
// side of the vector. 90 degrees about z gives (0, 0, 0.707, 0.707).
Quat Quat::axisAngle(Vec3 axis, float deg) {
    Vec3 a = axis.normalized();
    float half = deg * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return Quat{a.x * s, a.y * s, a.z * s, std::cos(half)};
}

Quat Quat::euler(float xDeg, float yDeg, float zDeg) {
    return axisAngle({0, 1, 0}, yDeg) * axisAngle({1, 0, 0}, xDeg) * axisAngle({0, 0, 1}, zDeg);
}

// Hamilton product, which is not commutative: for unit quaternions (a * b).rotate(v) equals
// a.rotate(b.rotate(v)).
Quat Quat::operator*(const Quat& q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
}

// Expanded form of q * v * inverse(q), valid only for a unit quaternion. For 90 degrees about z
// and v = (1, 0, 0), t is (0, 1.414, 0), v + t * w is (1, 1, 0) and the last cross product adds
// (-1, 0, 0), giving (0, 1, 0).
Vec3 Quat::rotate(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
}

Quat Quat::normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-12f) return {};
    return {x / l, y / l, z / l, w / l};
}

Quat nlerp(Quat a, Quat b, float t) {
    // q and -q are the same rotation: blend toward the one nearer to a.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0) b = {-b.x, -b.y, -b.z, -b.w};
    // After the flip, two unit inputs are at most 90 degrees apart as 4D vectors, so for t in 0..1
    // the blend is never shorter than about 0.707 and normalising does not reach its identity
    // fallback.
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}.normalized();
}

Vec3 Quat::eulerDeg() const {
    // Inverse of euler(): y * x * z order.
    float sinX = 2 * (w * x - y * z);
    // Rounding can carry the value just past 1, where asin would return NaN.
    sinX = std::clamp(sinX, -1.f, 1.f);
    float ex = std::asin(sinX);
    float ey, ez;
    // Beyond about 89.2 degrees of x, the y and z turns share nearly one axis and the usual atan2
    // arguments shrink toward zero. The whole remaining turn is then given to y, with z left at 0.
    if (std::fabs(sinX) < 0.9999f) {
        ey = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
        ez = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
    } else {
        ey = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
        ez = 0;
    }
    // asin and atan2 also return negative angles: -30 degrees becomes 330.
    auto wrap = [](float rad) {
        float d = std::fmod(rad * kRad2Deg, 360.f);
        return d < 0 ? d + 360.f : d;
    };
    return {wrap(ex), wrap(ey), wrap(ez)};
}

// Alpha is dropped. A grey has no hue and reports 0, and black also reports saturation 0, which
// avoids dividing by a zero maximum.
Hsv rgbToHsv(Color c) {
    float r = std::clamp(c.r, 0.f, 1.f), g = std::clamp(c.g, 0.f, 1.f), b = std::clamp(c.b, 0.f, 1.f);
    float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    float d = mx - mn;
    Hsv out{0, mx > 0 ? d / mx : 0, mx};
    if (d > 0) {
        float h;
        if (mx == r) h = (g - b) / d;
        else if (mx == g) h = 2 + (b - r) / d;
        else h = 4 + (r - g) / d;
        h /= 6;
        // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 / 6 = -0.083, which wraps
        // to 0.917.
        if (h < 0) h += 1;
        out.h = h;
    }
    return out;
}

Color hsvToRgb(float h, float s, float v) {
    h = std::clamp(h, 0.f, 1.f);
    s = std::clamp(s, 0.f, 1.f);
    v = std::clamp(v, 0.f, 1.f);
    // Left at 1, the hue would reach the default case with f = 0 and draw pure red as magenta.
    if (h >= 1) h = 0;
    // The whole part picks one of six sectors and the rest is the way through it. Hue 0.25 gives
    // 1.5, so sector 1 with f = 0.5, and at full s and v the colour is (0.5, 1, 0).
    float h6 = h * 6;
    int i = int(h6);
    float f = h6 - float(i);
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return {v, t, p, 1};
        case 1: return {q, v, p, 1};
        case 2: return {p, v, t, 1};
        case 3: return {p, q, v, 1};
        case 4: return {t, p, v, 1};
        default: return {v, p, q, 1};
    }
}

Mat4 Mat4::trs(Vec3 t, Quat r, Vec3 s) {
    Mat4 o;
    // Each column is where a unit axis lands, so a point is scaled first, then rotated, then
    // moved.
    Vec3 cx = r.rotate({1, 0, 0}) * s.x, cy = r.rotate({0, 1, 0}) * s.y, cz = r.rotate({0, 0, 1}) * s.z;
    o.m[0] = cx.x; o.m[1] = cx.y; o.m[2] = cx.z; o.m[3] = 0;
    o.m[4] = cy.x; o.m[5] = cy.y; o.m[6] = cy.z; o.m[7] = 0;
    o.m[8] = cz.x; o.m[9] = cz.y; o.m[10] = cz.z; o.m[11] = 0;
    o.m[12] = t.x; o.m[13] = t.y; o.m[14] = t.z; o.m[15] = 1;
    return o;
}

Mat4 Mat4::perspective(float fovYDeg, float aspect, float n, float f) {
    Mat4 o;
    float t = 1.f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
    // A new Mat4 is the identity, and its leftover 1 at (3, 3) would spoil w.
    for (float& v : o.m) v = 0;
    o.at(0, 0) = t / aspect;
    o.at(1, 1) = t;
    o.at(2, 2) = -(f + n) / (f - n);
    o.at(2, 3) = -2 * f * n / (f - n);
    // Makes w equal to -z, so the divide in transformPoint() shrinks things with distance; z = -n
    // lands at depth -1 and z = -f at 1.
    o.at(3, 2) = -1;
    return o;
}

Mat4 Mat4::view(Vec3 pos, Quat rot) {
    // World to camera, then z flipped: our cameras look along +z, GL's eye looks along -z.
    Mat4 inv = trs(pos, rot, {1, 1, 1}).inverse();
    Mat4 flip;
    flip.at(2, 2) = -1;
    return flip * inv;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

Vec3 Mat4::transformPoint(Vec3 p) const {
    float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    // For a trs() matrix w is 1. With a projection it is 0 in the plane of the eye, where the
    // point is returned undivided.
    if (std::fabs(w) > 1e-12f) return {x / w, y / w, z / w};
    return {x, y, z};
}

Mat4 Mat4::inverse() const {
    // General 4x4 inverse by cofactors (matrices here are small and rare).
    const float* a = m;
    float inv[16];
    // The cofactors are written already transposed, so dividing by the determinant is all that
    // remains.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 o;
    // A singular matrix, such as one with a zero scale on some axis, yields the identity; callers
    // get no other sign of it.
    if (std::fabs(det) < 1e-20f) return o;
    for (int i = 0; i < 16; ++i) o.m[i] = inv[i] / det;
    return o;
}

}  // namespace sky
