#include "platform/render/showcase.h"

#include "platform/core/screen.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace sky::render {
namespace {

// Visual randomness only, its own little stream: drawing never touches the game's.
struct Lcg {
    uint32_t s;
    float next() {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) / float(1u << 24);
    }
    float range(float a, float b) { return a + (b - a) * next(); }
};

// The frame is laid out on a field 17.3 units tall around y = 0 and blown up to
// the game's: its camera sees 27 units at the field, and at that scale the
// layout's cubes, bullets and ship come out at the sizes the game gives them.
constexpr float kField = 1.56f;
constexpr float kFieldMiddle = 6.4f;

Vec3 onField(Vec3 p) { return {p.x * kField, kFieldMiddle + p.y * kField, p.z * kField}; }
Vec3 sized(Vec3 s) { return s * kField; }

}  // namespace

RenderFrame makeShowcaseFrame(const ShowcaseCounts& n, bool postProcessing, float phase) {
    RenderFrame f;
    f.camera.position = kShowcaseCameraPos;
    f.camera.fovY = kShowcaseFov;
    f.camera.background = {0.045f, 0.079f, 0.18f, 1};
    f.camera.postProcessing = postProcessing;
    Lcg rng{12345};

    // The shaft's walls on both sides, three deep, two segments high, scrolling
    // down as the game's do.
    for (int side = -1; side <= 1; side += 2) {
        for (int row = 0; row < 2; ++row) {
            for (int depth = 0; depth < 3; ++depth) {
                Quat r = side < 0 ? Quat::axisAngle({0, 1, 0}, 180) : Quat{};
                Vec3 pos{side * 12.f, -4.f + row * 26.f - std::fmod(phase * 6.f, 26.f), -9.2f + depth * 6.f};
                f.items.push_back({MeshKind::WallSegment, Mat4::trs(pos, r, {2.f, 26.f, 6.f}),
                                   {{0.243f, 0.29f, 0.5f, 1}, false, 0.15f}});
            }
        }
    }

    // Cubes in loose rows near the top, each a neon hue; some shielded.
    for (int i = 0; i < n.cubes; ++i) {
        int col = i % 8, row = i / 8;
        Vec3 pos = onField({-3.5f + col * 1.0f + rng.range(-0.1f, 0.1f), 7.5f - row * 1.45f + rng.range(-0.2f, 0.2f), 0});
        Quat r = Quat::euler(rng.range(-25, 25), rng.range(-25, 25), rng.range(0, 90));
        Color c = hsvToRgb(std::fmod(0.55f + float(i) * 0.137f, 1.f), 0.85f, 1.f);
        f.items.push_back({MeshKind::Cube, Mat4::trs(pos, r, sized({0.62f, 0.62f, 0.62f})), {c, true, 0.9f}});
        if (i % 7 == 3) {  // an amber faceted shield, as the game's shielded cubes wear
            f.items.push_back({MeshKind::Icosahedron, Mat4::trs(pos, {}, sized({1.05f, 1.05f, 1.05f})),
                               {{1.f, 0.6f, 0.16f, 0.42f}, true, 0.65f}});
        }
    }

    // The ship.
    f.items.push_back({MeshKind::Ship, Mat4::trs(kShowcaseShipPos, {}, sized({1.3f, 1.3f, 1.3f})),
                       {{0.55f, 0.9f, 1.f, 1}, true, 0.3f}});

    // Player bullets in volleys above the ship, enemy bullets in rings below the cubes.
    int player = n.bullets * 3 / 5;
    constexpr int kLanes = 15;
    int perLane = std::max(1, player / kLanes);
    for (int i = 0; i < player; ++i) {
        int lane = i % kLanes;
        float angle = (float(lane) - (kLanes - 1) * 0.5f) * 5.f * kDeg2Rad;
        float d = 0.9f + float(i / kLanes) * (13.f / float(perLane)) + std::fmod(phase * 9.f, 0.6f);
        Vec3 pos = kShowcaseShipPos + sized({std::sin(angle) * d, std::cos(angle) * d, 0});
        f.items.push_back({MeshKind::Sphere, Mat4::trs(pos, Quat::aroundZ(-angle * kRad2Deg), sized({0.13f, 0.24f, 0.13f})),
                           {{1.f, 0.92f, 0.45f, 1}, false, 1.f}});
    }
    for (int i = player; i < n.bullets; ++i) {
        int k = i - player;
        int ring = k / 40;
        float a = float(k % 40) / 40.f * 2 * kPi + float(ring) * 0.2f;
        float r = 0.8f + float(ring % 10) * 0.45f + phase * 1.5f;
        Vec3 c{-1.5f + float(ring / 10) * 1.0f, 4.f, 0};
        // Enemy bullets are the game's diamonds.
        f.items.push_back({MeshKind::Octahedron,
                           Mat4::trs(onField(c + Vec3{std::cos(a) * r, std::sin(a) * r * 0.8f, 0}), {}, sized({0.22f, 0.22f, 0.22f})),
                           {{1.f, 0.25f, 0.7f, 1}, false, 1.f}});
    }

    // Debris bursts fading out: small transparent cubes.
    for (int i = 0; i < n.debris; ++i) {
        int burst = i / 20;
        Vec3 centre{-2.5f + float(burst % 5) * 1.25f, 1.5f + float(burst / 5) * 1.8f, 0};
        float a = rng.range(0, 2 * kPi), d = rng.range(0.2f, 1.1f) + phase;
        Color c = hsvToRgb(std::fmod(0.55f + float(burst) * 0.3f, 1.f), 0.8f, 1.f);
        c.a = 0.35f + 0.6f * rng.next();
        Quat r = Quat::euler(rng.range(0, 360), rng.range(0, 360), rng.range(0, 360));
        f.items.push_back({MeshKind::Cube, Mat4::trs(onField(centre + Vec3{std::cos(a) * d, std::sin(a) * d, rng.range(-0.3f, 0.3f)}), r,
                                                     sized({0.16f, 0.16f, 0.16f})),
                           {c, true, 0.7f}});
    }

    // Trails of piercing shots: straight streaks below their bullets.
    for (int t = 0; t < n.trails; ++t) {
        TrailItem tr;
        tr.width = 0.18f * kField;
        tr.time = 0.4f;
        tr.color = {0.4f, 1.f, 0.9f, 0.9f};
        float x = -2.2f + float(t) * 0.4f, top = -1.f + float(t % 4) * 1.5f;
        for (int p = 0; p <= 10; ++p) {
            float age = 0.4f * float(10 - p) / 10.f;
            tr.points.push_back({onField({x, top - age * 6.f, 0}), age});
        }
        f.trails.push_back(std::move(tr));
    }

    // A little HUD.
    UiItem score{UiItem::Kind::Text, 0, 880, float(kReferenceWidth), 60, {1, 1, 1, 1}, "SCORE: 12840", 40, 0, 1, 0, 0, false};
    UiItem streak{UiItem::Kind::Text, 20, 840, 300, 40, {1.f, 0.85f, 0.3f, 1}, "STREAK: 37", 26, -1, 1, 0, 0, false};
    UiItem barBack{UiItem::Kind::Rect, 120, 30, 300, 14, {0.1f, 0.1f, 0.15f, 0.8f}, "", 0, 0, 1, 0, 0, false};
    UiItem bar{UiItem::Kind::Rect, 120, 30, 300, 14, {1.f, 0.3f, 0.35f, 1}, "", 0, 0, 0.65f, 0, 0, false};
    f.ui = {score, streak, barBack, bar};
    return f;
}

}  // namespace sky::render
