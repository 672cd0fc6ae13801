#include "platform/render/sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/core/background.h"

namespace sky::render {

namespace {

// Shapes are written in a cell's own space: x and y run -1..1, y up. Each shape
// gives the signed distance to its outline (negative inside); unions take the
// minimum, cut-outs the maximum with the negated hole.
struct P {
    float x, y;
};
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator*(P a, float k) { return {a.x * k, a.y * k}; }
float dot(P a, P b) { return a.x * b.x + a.y * b.y; }
float len(P a) { return std::sqrt(dot(a, a)); }
constexpr float kPi = 3.14159265358979f;

P rot(P p, float deg) {
    float r = deg * kPi / 180, c = std::cos(r), s = std::sin(r);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}
float circle(P p, P c, float r) { return len(p - c) - r; }
float box(P p, P c, P half, float round = 0) {
    P d{std::fabs(p.x - c.x) - half.x + round, std::fabs(p.y - c.y) - half.y + round};
    P o{std::max(d.x, 0.f), std::max(d.y, 0.f)};
    return len(o) + std::min(std::max(d.x, d.y), 0.f) - round;
}
float segment(P p, P a, P b, float r) {
    P pa = p - a, ba = b - a;
    float h = std::clamp(dot(pa, ba) / dot(ba, ba), 0.f, 1.f);
    return len(pa - ba * h) - r;
}
// A filled triangle, corners in any order, rounded by r.
float triangle(P p, P a, P b, P c, float r = 0) {
    P e0 = b - a, e1 = c - b, e2 = a - c;
    P v0 = p - a, v1 = p - b, v2 = p - c;
    P pq0 = v0 - e0 * std::clamp(dot(v0, e0) / dot(e0, e0), 0.f, 1.f);
    P pq1 = v1 - e1 * std::clamp(dot(v1, e1) / dot(e1, e1), 0.f, 1.f);
    P pq2 = v2 - e2 * std::clamp(dot(v2, e2) / dot(e2, e2), 0.f, 1.f);
    float s = (e0.x * e2.y - e0.y * e2.x) > 0 ? 1.f : -1.f;
    float dx = std::min({dot(pq0, pq0), dot(pq1, pq1), dot(pq2, pq2)});
    float dy = std::min({s * (v0.x * e0.y - v0.y * e0.x), s * (v1.x * e1.y - v1.y * e1.x),
                         s * (v2.x * e2.y - v2.y * e2.x)});
    return -std::sqrt(dx) * (dy > 0 ? 1.f : -1.f) - r;
}
// A stroke along a circle from angle a0 to a1 (degrees, counter-clockwise from +x).
float arc(P p, P c, float radius, float a0, float a1, float width) {
    P q = p - c;
    float ang = std::atan2(q.y, q.x) * 180 / kPi;
    float span = a1 - a0;
    float t = std::fmod(ang - a0 + 720.f, 360.f);
    if (t <= span) return std::fabs(len(q) - radius) - width;
    P e0 = c + P{std::cos(a0 * kPi / 180), std::sin(a0 * kPi / 180)} * radius;
    P e1 = c + P{std::cos(a1 * kPi / 180), std::sin(a1 * kPi / 180)} * radius;
    return std::min(len(p - e0), len(p - e1)) - width;
}
float cut(float a, float hole) { return std::max(a, -hole); }
float join(float a, float b) { return std::min(a, b); }

float note(P p) {
    float heads = join(circle(p, {-0.42f, -0.5f}, 0.2f), circle(p, {0.38f, -0.36f}, 0.2f));
    float stems = join(box(p, {-0.26f, 0.02f}, {0.055f, 0.52f}), box(p, {0.54f, 0.16f}, {0.055f, 0.52f}));
    float beam = segment(p, {-0.26f, 0.52f}, {0.54f, 0.66f}, 0.1f);
    return join(join(heads, stems), beam);
}
float speaker(P p) {
    float body = box(p, {-0.55f, 0}, {0.17f, 0.22f}, 0.04f);
    float cone = triangle(p, {-0.5f, 0.02f}, {0.02f, 0.55f}, {0.02f, -0.55f}, 0.02f);
    float cone2 = box(p, {-0.1f, 0}, {0.12f, 0.28f});
    return join(body, join(cone, cone2));
}
float slash(P p) { return segment(p, {-0.72f, -0.72f}, {0.72f, 0.72f}, 0.085f); }

struct Shape {
    const char* name;
    std::function<float(P)> d;
    // How much the distance may change over a unit of the cell's space: 1 for a
    // true distance and for unions, cut-outs and turns of true distances.
    float slope = 1;
};

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> list = {
        {"pause", [](P p) { return join(box(p, {-0.3f, 0}, {0.14f, 0.6f}, 0.06f), box(p, {0.3f, 0}, {0.14f, 0.6f}, 0.06f)); }},
        {"play", [](P p) { return triangle(p, {-0.42f, 0.62f}, {0.66f, 0}, {-0.42f, -0.62f}, 0.06f); }},
        {"musicOn", [](P p) { return note(p); }},
        {"musicOff", [](P p) { return join(cut(note(p), segment(p, {-0.72f, -0.72f}, {0.72f, 0.72f}, 0.2f)), slash(p)); }},
        {"soundOn",
         [](P p) {
             return join(speaker(p), join(arc(p, {0.05f, 0}, 0.36f, -50, 50, 0.07f), arc(p, {0.05f, 0}, 0.64f, -50, 50, 0.07f)));
         }},
        {"soundOff",
         [](P p) {
             float x = join(segment(p, {0.3f, -0.26f}, {0.78f, 0.26f}, 0.08f), segment(p, {0.3f, 0.26f}, {0.78f, -0.26f}, 0.08f));
             return join(speaker(p), x);
         }},
        {"restart",
         [](P p) {
             // A ring open at the top right, its arrow head at the upper end pointing on
             // round the circle (anticlockwise), as a "play again" sign reads.
             float ring = arc(p, {0, 0}, 0.52f, 100, 390, 0.11f);
             P end{std::cos(100 * kPi / 180) * 0.52f, std::sin(100 * kPi / 180) * 0.52f};
             P tangent{-std::sin(100 * kPi / 180), std::cos(100 * kPi / 180)};
             P radial{std::cos(100 * kPi / 180), std::sin(100 * kPi / 180)};
             float head = triangle(p, end + tangent * 0.34f, end + radial * 0.27f, end - radial * 0.27f, 0.02f);
             return join(ring, head);
         }},
        {"menu",
         [](P p) {
             float a = box(p, {0, 0.42f}, {0.62f, 0.09f}, 0.08f), b = box(p, {0, 0}, {0.62f, 0.09f}, 0.08f);
             return join(join(a, b), box(p, {0, -0.42f}, {0.62f, 0.09f}, 0.08f));
         }},
        {"video",
         [](P p) {
             float body = box(p, {-0.18f, 0}, {0.5f, 0.38f}, 0.12f);
             float lens = triangle(p, {0.38f, 0}, {0.82f, 0.34f}, {0.82f, -0.34f}, 0.04f);
             float mark = triangle(p, {-0.34f, 0.2f}, {0.02f, 0}, {-0.34f, -0.2f});
             return cut(join(body, lens), mark);
         }},
        {"skip",
         [](P p) {
             float a = triangle(p, {-0.72f, 0.5f}, {-0.12f, 0}, {-0.72f, -0.5f}, 0.04f);
             float b = triangle(p, {-0.14f, 0.5f}, {0.46f, 0}, {-0.14f, -0.5f}, 0.04f);
             return join(join(a, b), box(p, {0.6f, 0}, {0.09f, 0.5f}, 0.04f));
         }},
        {"close",
         [](P p) {
             return join(segment(p, {-0.5f, -0.5f}, {0.5f, 0.5f}, 0.12f), segment(p, {-0.5f, 0.5f}, {0.5f, -0.5f}, 0.12f));
         }},
        {"gear",
         [](P p) {
             float d = circle(p, {0, 0}, 0.52f);
             for (int i = 0; i < 8; ++i) d = join(d, box(rot(p, float(i) * 45.f), {0, 0.62f}, {0.13f, 0.16f}, 0.04f));
             return cut(d, circle(p, {0, 0}, 0.22f));
         }},
        {"ship",
         [](P p) {
             float hull = triangle(p, {0, 0.85f}, {0.72f, -0.62f}, {-0.72f, -0.62f}, 0.05f);
             return cut(hull, triangle(p, {0, -0.22f}, {0.36f, -0.8f}, {-0.36f, -0.8f}));
         }},
        {"circle", [](P p) { return circle(p, {0, 0}, 0.9f); }},
        {"ring", [](P p) { return std::fabs(circle(p, {0, 0}, 0.8f)) - 0.1f; }},
        {"spark",
         [](P p) {
             float a = std::fabs(p.x) + std::fabs(p.y) * 0.2f, b = std::fabs(p.y) + std::fabs(p.x) * 0.2f;
             return std::min(a, b) - 0.16f + std::max(0.f, len(p) - 0.9f);
         },
         2.1f},  // the arms' slanted sides (1.02) plus the fade past the rim (1)
    };
    return list;
}

constexpr int kCell = 128;
constexpr float kSpread = 12;

SpriteAtlas build() {
    SpriteAtlas a;
    const auto& list = shapes();
    a.cell = kCell;
    a.columns = 4;
    int rows = int((list.size() + 3) / 4);
    a.width = kCell * a.columns;
    a.height = kCell * rows;
    a.spread = kSpread;
    a.pixels.assign(size_t(a.width) * size_t(a.height), 0);
    // Cell pixels to shape space: the shape's -1..1 spans the cell less a margin
    // wide enough for the falloff.
    const float unitPx = (kCell * 0.5f) - kSpread;
    auto at = [&](float x, float y) { return P{(x - kCell * 0.5f) / unitPx, (kCell * 0.5f - y) / unitPx}; };
    // Most of a cell lies farther from the outline than the falloff reaches, where
    // every pixel is 0 or 255. A block of pixels whose centre is farther than the
    // falloff plus what the distance can change out to the block's corner pixels
    // is filled whole; only blocks near the outline are sampled pixel by pixel,
    // which spares the start-up worker about half the samples, with the same atlas.
    constexpr int kBlock = 4;
    const float reach = 0.5f * float(kBlock - 1) * std::sqrt(2.f);  // block centre to a corner pixel's centre
    for (size_t i = 0; i < list.size(); ++i) {
        const Shape& shape = list[i];
        const float margin = kSpread + shape.slope * reach + 0.5f;  // half a pixel for rounding
        const int cx = int(i) % a.columns, cy = int(i) / a.columns;
        auto pixel = [&](int x, int y) -> uint8_t& {
            return a.pixels[size_t(cy * kCell + y) * size_t(a.width) + size_t(cx * kCell + x)];
        };
        for (int by = 0; by < kCell; by += kBlock)
            for (int bx = 0; bx < kCell; bx += kBlock) {
                const float centre = shape.d(at(float(bx) + kBlock * 0.5f, float(by) + kBlock * 0.5f)) * unitPx;
                if (std::fabs(centre) > margin) {
                    const uint8_t v = centre < 0 ? 255 : 0;
                    for (int y = by; y < by + kBlock; ++y)
                        for (int x = bx; x < bx + kBlock; ++x) pixel(x, y) = v;
                    continue;
                }
                for (int y = by; y < by + kBlock; ++y)
                    for (int x = bx; x < bx + kBlock; ++x) {
                        float dPx = shape.d(at(float(x) + 0.5f, float(y) + 0.5f)) * unitPx;
                        float v = std::clamp(0.5f - dPx / (2 * kSpread), 0.f, 1.f);
                        pixel(x, y) = uint8_t(std::lround(v * 255));
                    }
            }
    }
    return a;
}
}  // namespace

namespace {
// Baking every icon costs a good part of a start; a worker does it while the
// window and the GL context come up, and the first UI pass takes the result.
std::once_flag g_bakeStarted;
std::future<SpriteAtlas> g_baked;
std::mutex g_takeMutex;
bool g_taken = false;
// Joined before the atlas goes, at exit, should a run end while it still bakes.
struct Baker {
    std::thread thread;
    ~Baker() {
        if (thread.joinable()) thread.join();
    }
} g_baker;

void startBake() {
    std::call_once(g_bakeStarted, [] {
        std::promise<SpriteAtlas> done;
        g_baked = done.get_future();
        try {
            g_baker.thread = std::thread([done = std::move(done)]() mutable {
                // Beside the window's start, which is what the first frame waits for.
                yieldToOtherThreads();
                done.set_value(build());
            });
        } catch (const std::system_error&) {
            // No thread to spare (a browser page has none): baked where first
            // needed. A browser's std::async does not say so: it waits for ever.
            g_baked = std::async(std::launch::deferred, build);
        }
    });
}
}  // namespace

void prepareSpriteAtlas() { startBake(); }

SpriteAtlas takeSpriteAtlas() {
    startBake();
    std::lock_guard lock(g_takeMutex);
    // Only the first renderer's is the worker's; once it is in a texture nobody
    // reads its pixels again, so none are kept for another renderer: that one
    // (a test's, a tool's) bakes its own, the same pixels.
    if (g_taken) return build();
    g_taken = true;
    return g_baked.get();
}

const std::vector<std::string>& spriteNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (auto& s : shapes()) n.emplace_back(s.name);
        return n;
    }();
    return names;
}

int spriteIndex(std::string_view name) {
    const auto& n = spriteNames();
    for (size_t i = 0; i < n.size(); ++i)
        if (n[i] == name) return int(i);
    return -1;
}

std::string spriteNameList() {
    std::string s;
    for (auto& n : spriteNames()) s += (s.empty() ? "" : ", ") + n;
    return s;
}

void spriteUv(int index, float& u0, float& v0, float& u1, float& v1) {
    // Columns are fixed at 4, so this needs the atlas's size only, not its pixels.
    const int width = kCell * 4, height = kCell * int((shapes().size() + 3) / 4);
    int cx = index % 4, cy = index / 4;
    u0 = float(cx * kCell) / float(width);
    u1 = float((cx + 1) * kCell) / float(width);
    v0 = float(cy * kCell) / float(height);
    v1 = float((cy + 1) * kCell) / float(height);
}

}  // namespace sky::render

namespace sky {
void SceneValue<render::Sprite>::read(const DataValue& v, render::Sprite& out) {
    if (v.isNull()) {
        out = {};
        return;
    }
    std::string s = v.string();
    if (!s.empty() && render::spriteIndex(s) < 0) v.fail("unknown sprite \"" + s + "\" (" + render::spriteNameList() + ")");
    out = {s};
}
}  // namespace sky
