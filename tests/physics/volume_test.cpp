// The exact overlap test that decides every trigger contact, checked against a
// reference that works differently: two convex boxes meet exactly when an edge of one
// passes through the other (this also covers one box inside the other).
#include "platform/physics/volume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "helpers.h"

namespace sky::physics {
namespace {

using testing::quatAxisAngle;
using testing::rotateAbout;

struct RefShape {
    bool sphere = false;
    Vec3 c;
    Vec3 u[3];
    float h[3]{};
    float r = 0;
};

Vec3 toLocal(const RefShape& b, Vec3 p) {
    Vec3 d = p - b.c;
    return {dot(d, b.u[0]), dot(d, b.u[1]), dot(d, b.u[2])};
}

bool segmentHitsBox(Vec3 p0, Vec3 p1, const RefShape& b) {
    Vec3 a = toLocal(b, p0), e = toLocal(b, p1);
    float s[3] = {a.x, a.y, a.z}, f[3] = {e.x, e.y, e.z};
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
        float d = f[i] - s[i];
        if (std::fabs(d) < 1e-12f) {
            if (std::fabs(s[i]) > b.h[i]) return false;
            continue;
        }
        float ta = (-b.h[i] - s[i]) / d, tb = (b.h[i] - s[i]) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

bool anyEdgeHits(const RefShape& a, const RefShape& b) {
    std::array<Vec3, 8> corner;
    for (int k = 0; k < 8; ++k) {
        Vec3 p = a.c;
        for (int i = 0; i < 3; ++i) p += a.u[i] * (((k >> i) & 1) ? a.h[i] : -a.h[i]);
        corner[k] = p;
    }
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 3; ++i)
            if (!((k >> i) & 1) && segmentHitsBox(corner[k], corner[k | (1 << i)], b)) return true;
    return false;
}

bool sphereHitsBox(const RefShape& s, const RefShape& b) {
    Vec3 l = toLocal(b, s.c);
    float p[3] = {l.x, l.y, l.z}, sq = 0;
    for (int i = 0; i < 3; ++i) {
        float q = std::clamp(p[i], -b.h[i], b.h[i]);
        sq += (p[i] - q) * (p[i] - q);
    }
    return sq <= s.r * s.r;
}

bool refOverlap(const RefShape& a, const RefShape& b) {
    if (a.sphere && b.sphere) return distance(a.c, b.c) <= a.r + b.r;
    if (a.sphere) return sphereHitsBox(a, b);
    if (b.sphere) return sphereHitsBox(b, a);
    return anyEdgeHits(a, b) || anyEdgeHits(b, a);
}

// A random collider, with an offset centre and a scale that may be negative on an axis,
// both as the world is given it and as the reference places it.
struct Sample {
    BodyDesc desc;
    Transform pose;
    RefShape ref;
};

Sample randomSample(std::mt19937& rng, bool sphere) {
    std::uniform_real_distribution<float> pos(-1.5f, 1.5f), size(0.1f, 1.2f), ang(-3.1f, 3.1f), unit(-1, 1),
        sc(0.5f, 1.5f), off(-0.3f, 0.3f);
    Sample s;
    s.desc.shape = sphere ? Shape::Sphere : Shape::Box;
    s.desc.halfExtents = {size(rng), size(rng), size(rng)};
    s.desc.radius = size(rng);
    s.desc.centre = {off(rng), off(rng), off(rng)};
    Vec3 axis{unit(rng), unit(rng), unit(rng) + 0.01f};
    float a = ang(rng);
    Vec3 scale{sc(rng), sc(rng) * (rng() % 4 == 0 ? -1.f : 1.f), sc(rng)};
    s.pose = {{pos(rng), pos(rng), pos(rng)}, quatAxisAngle(axis, a), scale};

    RefShape& r = s.ref;
    r.sphere = sphere;
    const Vec3 e[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) r.u[i] = rotateAbout(axis, a, e[i]);
    Vec3 c = Vec3::scaleOf(s.desc.centre, scale);
    r.c = s.pose.position + r.u[0] * c.x + r.u[1] * c.y + r.u[2] * c.z;
    r.h[0] = s.desc.halfExtents.x * std::fabs(scale.x);
    r.h[1] = s.desc.halfExtents.y * std::fabs(scale.y);
    r.h[2] = s.desc.halfExtents.z * std::fabs(scale.z);
    r.r = s.desc.radius * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    return s;
}

TEST(Volume, OverlapAgreesWithEdgeReferenceOnRandomPairs) {
    struct Kind {
        const char* name;
        bool sphereA, sphereB;
    };
    for (Kind k : {Kind{"box-box", false, false}, Kind{"sphere-box", true, false}, Kind{"box-sphere", false, true},
                   Kind{"sphere-sphere", true, true}}) {
        std::mt19937 rng(1234);
        int hits = 0, misses = 0;
        for (int n = 0; n < 20000; ++n) {
            Sample a = randomSample(rng, k.sphereA), b = randomSample(rng, k.sphereB);
            bool want = refOverlap(a.ref, b.ref);
            Volume va = placeVolume(a.desc, a.pose), vb = placeVolume(b.desc, b.pose);
            ASSERT_EQ(overlaps(va, vb), want) << k.name << " sample " << n;
            ASSERT_EQ(overlaps(vb, va), want) << k.name << " sample " << n << " (swapped)";
            (want ? hits : misses)++;
        }
        // Both answers must be well represented, or the comparison proves little.
        EXPECT_GT(hits, 2000) << k.name;
        EXPECT_GT(misses, 2000) << k.name;
    }
}

// Random pairs mostly overlap wide or miss wide. Near-contact pairs are where the edge
// against edge directions decide: slide the second box along a random direction to the
// distance where the reference says they start to touch, then just short of or past it.
TEST(Volume, OverlapAgreesWithEdgeReferenceNearContact) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> unit(-1, 1), jitter(0.97f, 1.03f);
    int hits = 0, misses = 0;
    for (int n = 0; n < 20000; ++n) {
        Sample a = randomSample(rng, false), b = randomSample(rng, n % 5 == 0);
        Vec3 dir = Vec3{unit(rng), unit(rng), unit(rng)}.normalized();
        if (dir == Vec3{}) continue;
        auto moved = [&](float t) {
            Sample m = b;
            Vec3 shift = a.ref.c + dir * t - b.ref.c;
            m.pose.position += shift;
            m.ref.c += shift;
            return m;
        };
        float lo = 0, hi = 8;
        for (int i = 0; i < 40; ++i) {
            float mid = (lo + hi) / 2;
            (refOverlap(a.ref, moved(mid).ref) ? lo : hi) = mid;
        }
        Sample m = moved(lo * jitter(rng));
        bool want = refOverlap(a.ref, m.ref);
        ASSERT_EQ(overlaps(placeVolume(a.desc, a.pose), placeVolume(m.desc, m.pose)), want) << "sample " << n;
        (want ? hits : misses)++;
    }
    EXPECT_GT(hits, 5000);
    EXPECT_GT(misses, 5000);
}

TEST(Volume, BoundsContainTheVolume) {
    std::mt19937 rng(77);
    for (int n = 0; n < 2000; ++n) {
        Sample s = randomSample(rng, n % 3 == 0);
        Aabb b = bounds(placeVolume(s.desc, s.pose));
        // Every corner (or the sphere's extreme points) lies inside the bounds, and the
        // bounds are tight: some point reaches each face.
        std::vector<Vec3> pts;
        if (s.ref.sphere) {
            for (Vec3 d : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
                pts.push_back(s.ref.c + d * s.ref.r);
                pts.push_back(s.ref.c - d * s.ref.r);
            }
        } else {
            for (int k = 0; k < 8; ++k) {
                Vec3 p = s.ref.c;
                for (int i = 0; i < 3; ++i) p += s.ref.u[i] * (((k >> i) & 1) ? s.ref.h[i] : -s.ref.h[i]);
                pts.push_back(p);
            }
        }
        Vec3 lo = pts[0], hi = pts[0];
        for (Vec3 p : pts) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        const float tol = 1e-4f;
        EXPECT_NEAR(b.min.x, lo.x, tol);
        EXPECT_NEAR(b.min.y, lo.y, tol);
        EXPECT_NEAR(b.min.z, lo.z, tol);
        EXPECT_NEAR(b.max.x, hi.x, tol);
        EXPECT_NEAR(b.max.y, hi.y, tol);
        EXPECT_NEAR(b.max.z, hi.z, tol);
    }
}

TEST(Volume, TouchingCountsAsOverlap) {
    BodyDesc unit = testing::box({0.5f, 0.5f, 0.5f}, 0);
    BodyDesc ball = testing::sphere(0.5f, 0);
    Volume a = placeVolume(unit, testing::at({0, 0, 0}));
    EXPECT_TRUE(overlaps(a, placeVolume(unit, testing::at({1, 0, 0}))));
    EXPECT_FALSE(overlaps(a, placeVolume(unit, testing::at({1.001f, 0, 0}))));
    EXPECT_TRUE(overlaps(a, placeVolume(ball, testing::at({0, 1, 0}))));
    EXPECT_FALSE(overlaps(a, placeVolume(ball, testing::at({0, 1.001f, 0}))));
    EXPECT_TRUE(overlaps(placeVolume(ball, testing::at({0, 0, 0})), placeVolume(ball, testing::at({0, 0, 1}))));
}

}  // namespace
}  // namespace sky::physics
