/*
 * Checks random ranges and streams, saturating addition, and colour, rotation and matrix maths
 * against known results. Values that pass through rounding are compared within a tolerance, while
 * range limits, equal seeds and clamped colours must match exactly. The tests share no state, so
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include "platform/core/math.h"
#include "platform/core/random.h"

using namespace sky;

TEST(Random, FloatRangeIncludesBothEndsIntRangeExcludesMax) {
    // The fixed seed makes every run draw the same numbers, so the two flags cannot fail by
    // chance.
    Random r(7);
    bool sawMinInt = false, sawMaxMinusOne = false;
    for (int i = 0; i < 10000; ++i) {
        float f = r.range(-2.f, 3.f);
        ASSERT_GE(f, -2.f);
        ASSERT_LE(f, 3.f);
        int n = r.range(0, 3);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 3);
        sawMinInt |= n == 0;
        sawMaxMinusOne |= n == 2;
    }
    EXPECT_TRUE(sawMinInt && sawMaxMinusOne);
    // With the maximum excluded, this range holds no value at all; the minimum is expected back.
    EXPECT_EQ(r.range(5, 5), 5);
    EXPECT_EQ(r.range(2.f, 2.f), 2.f);
}

TEST(Random, SameSeedSameStream) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint64_t x = a.next();
        EXPECT_EQ(x, b.next());
        // All three generators draw once per pass, which keeps the streams in step.
        differs |= x != c.next();
    }
    EXPECT_TRUE(differs);
}

TEST(Math, SaturatingAddStopsAtTheEndsOfTheIntRange) {
    struct Case {
        int a, b, sum;
    };
    // Both ends clamp, but operands of opposite sign cannot overflow: INT32_MAX + INT32_MIN must
    // stay -1.
    const Case cases[] = {
        {2, 3, 5},
        {-7, 3, -4},
        {INT32_MAX, 1, INT32_MAX},
        {INT32_MAX - 1, 1, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, -1, INT32_MIN},
        {INT32_MIN, INT32_MIN, INT32_MIN},
        {INT32_MAX, INT32_MIN, -1},
        {INT32_MIN, INT32_MAX, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(sky::saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

TEST(Math, HsvRoundTripAndClamping) {
    struct Case { Color rgb; float h, s, v; };
    // Grey has no hue and reports 0. In the last row v is 0.4, s is (0.4 - 0.1) / 0.4 = 0.75 and h
    // is (4 + 0.1 / 0.3) / 6 = 0.7222.
    const Case cases[] = {
        {{1, 0, 0, 1}, 0, 1, 1},
        {{0, 1, 0, 1}, 1.f / 3, 1, 1},
        {{0, 0, 1, 1}, 2.f / 3, 1, 1},
        {{0.5f, 0.5f, 0.5f, 1}, 0, 0, 0.5f},
        {{0.2f, 0.1f, 0.4f, 1}, 0.7222222f, 0.75f, 0.4f},
    };
    for (const auto& c : cases) {
        Hsv h = rgbToHsv(c.rgb);
        EXPECT_NEAR(h.h, c.h, 1e-5);
        EXPECT_NEAR(h.s, c.s, 1e-5);
        EXPECT_NEAR(h.v, c.v, 1e-5);
        Color back = hsvToRgb(h.h, h.s, h.v);
        EXPECT_NEAR(back.r, c.rgb.r, 1e-5);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-5);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-5);
    }
    // out-of-range saturation and value draw as their clamped colour; hue 1 is hue 0
    EXPECT_EQ(hsvToRgb(0.25f, 70.f, 2.f), hsvToRgb(0.25f, 1.f, 1.f));
    EXPECT_EQ(hsvToRgb(1.f, 1.f, 1.f), hsvToRgb(0.f, 1.f, 1.f));
    EXPECT_EQ(hsvToRgb(0.5f, -1.f, 0.5f), hsvToRgb(0.5f, 0.f, 0.5f));
}

TEST(Math, RotationConventions) {
    // a positive turn about z brings +x toward +y
    Vec3 v = Quat::aroundZ(90).rotate({1, 0, 0});
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.y, 1, 1e-6);
    Vec3 d = directionDeg(90);
    EXPECT_NEAR(d.x, 0, 1e-6);
    EXPECT_NEAR(d.y, 1, 1e-6);
    // A vector this short counts as having no direction and gives exactly zero instead of being
    // scaled up.
    EXPECT_EQ((Vec3{1e-6f, 0, 0}).normalized(), (Vec3{}));
    Vec3 e = Quat::euler(10, 20, 30).eulerDeg();
    EXPECT_NEAR(e.x, 10, 1e-3);
    EXPECT_NEAR(e.y, 20, 1e-3);
    EXPECT_NEAR(e.z, 30, 1e-3);
}

TEST(Math, TransformPointThroughInverse) {
    Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler(0, 0, 45), {2, 2, 2});
    Vec3 p = m.inverse().transformPoint(m.transformPoint({0.5f, -1, 2}));
    EXPECT_NEAR(p.x, 0.5f, 1e-5);
    EXPECT_NEAR(p.y, -1, 1e-5);
    EXPECT_NEAR(p.z, 2, 1e-5);
}
