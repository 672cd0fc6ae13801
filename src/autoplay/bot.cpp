#include "autoplay/bot.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"

namespace sky::autoplay {

namespace {

constexpr int kFinger = 71;
// How far to keep from anything coming down, beyond its own half width and the
// ship's: a person's safety margin.
constexpr float kMargin = 0.45f;
// Enemy bullets are small and fly straight: a player weaves between them closer.
constexpr float kBulletMargin = 0.2f;
constexpr float kShipHalf = 0.45f;
// Only what comes within this many seconds matters now; the rest is looked at again.
constexpr float kHorizon = 1.6f;
// Bullets take time to climb: a target must be at least this far from the ship.
constexpr float kShootLead = 1.1f;
constexpr float kLowRow = -3;
// An enemy this close to the ship's row, up or down, is beside it; one beside it
// is kept at least this far away sideways.
constexpr float kBesideRow = 2;
constexpr float kArmsLength = 2.5f;
// The rows it may keep to, and what a step up (and a change of row at all) costs
// against the danger it avoids: dear enough that only a shot flying along the low
// row, or coming down on it, makes the ship step up out of its way.
constexpr float kRows[] = {kLowRow, kLowRow + 1};
constexpr float kClimbCost = 60;
constexpr float kRowChangeCost = 20;

bool onScreen(const Camera& cam, Vec3 world, render::ScreenSize s) {
    Vec3 p = cam.worldToScreenPoint(world);
    return p.z > 0 && p.x >= 0 && p.x <= float(s.width) && p.y >= 0 && p.y <= float(s.height);
}

}  // namespace

Bot::Bot(Engine& e) : e_(e) { e_.addSystem(this); }

Bot::~Bot() { e_.removeSystem(this); }

void Bot::setEnabled(bool on) {
    if (enabled_ && !on && down_) input::Input::of(e_).feedTouchEnd(kFinger);
    enabled_ = on;
    down_ = false;
}

void Bot::sceneUnloaded(Engine&) {
    down_ = false;
    row_ = kLowRow;
    shipSeen_ = false;
    seen_.clear();
    last_.clear();
}

// Everything drawn that a player would watch: the ship, the cubes, enemy bullets.
void Bot::look(Engine& e) {
    Camera* cam = Camera::main(e_);
    last_.swap(seen_);
    seen_.clear();
    shipSeen_ = false;
    std::vector<Vec3> ownLast;
    ownLast.swap(own_);
    slopes_.clear();
    if (!cam) return;
    double dt = e.time() - lastTime_;
    lastTime_ = e.time();
    render::ScreenSize screen = e.screen();
    for (MeshRenderer* mesh : e.each<MeshRenderer>()) {
        if (!mesh->isActiveAndEnabled()) continue;
        GameObject* o = mesh->gameObject();
        if (o->destroyPending()) continue;
        const std::string& tag = o->tag;
        if (tag == "player") {
            shipLast_ = ship_;
            ship_ = o->position();
            shipSeen_ = true;
            continue;
        }
        if (tag == "bullet") {
            // The ship's own bullets: which way they fly, matched to the nearest one
            // of the last look, tells where a volley goes.
            Vec3 p = o->position();
            own_.push_back(p);
            for (const Vec3& l : ownLast) {
                Vec3 d = p - l;
                if (d.y > 0.05f && d.y < 1.f && std::fabs(d.x) < d.y) {
                    float slope = d.x / d.y;
                    bool known = false;
                    for (float s : slopes_) known = known || std::fabs(s - slope) < 0.03f;
                    if (!known) slopes_.push_back(slope);
                }
            }
            continue;
        }
        if (tag != "enemy" && tag != "bulletEnemy") continue;
        Vec3 p = o->position();
        if (!onScreen(*cam, p, screen)) continue;
        Seen s;
        s.id = o->id();
        s.pos = p;
        Vec3 sc = o->lossyScale();
        s.half = 0.5f * std::max(std::fabs(sc.x), std::fabs(sc.y));
        s.shootable = tag == "enemy";
        // Its motion since the last look; a newcomer is taken to be falling slowly.
        s.vel = {0, -1, 0};
        for (const Seen& l : last_)
            if (l.id == s.id && dt > 0) {
                s.vel = (p - l.pos) * float(1 / dt);
                break;
            }
        seen_.push_back(s);
    }
    if (shipSeen_ && dt > 0) {
        float v = (ship_ - shipLast_).length() / float(dt);
        // A jump (a revive, a new scene) is no speed to learn from.
        if (v < 40) shipSpeed_ = std::max(shipSpeed_, v);
    }
}

// How bad it would be to head for targetX now: everything whose path down meets
// the ship on its way, the sooner the worse.
void Bot::weighRow(float shipY) {
    passing_.clear();
    beside_.clear();
    for (const Seen& s : seen_) {
        float down = -s.vel.y;
        float reach = s.half + kShipHalf;
        float gap = s.pos.y - shipY;
        float t1, t2;
        if (down > 0.05f) {
            t1 = (gap - reach) / down;
            t2 = (gap + reach) / down;
        } else if (std::fabs(gap) <= reach) {
            t1 = 0;
            t2 = kHorizon;  // level with the ship and staying there
        } else {
            continue;
        }
        if (t2 < 0 || t1 > kHorizon) continue;
        t1 = std::max(t1, 0.f);
        // What it sweeps across while it is in the ship's row: a point for what falls
        // straight, a stretch for a bullet flying sideways along the row.
        float x1 = s.pos.x + s.vel.x * t1, x2 = s.pos.x + s.vel.x * std::min(t2, kHorizon);
        passing_.push_back({t1, t2, std::min(x1, x2), std::max(x1, x2), reach + (s.shootable ? kMargin : kBulletMargin)});
    }
    // What has come down level with the ship, or just past it, may fire sideways
    // and up at arm's length, where a fan's bullets are too close together to slip
    // between: keep well to the side of it.
    for (const Seen& s : seen_)
        if (s.shootable && std::fabs(s.pos.y - shipY) <= kBesideRow) beside_.push_back(s.pos.x);
}

float Bot::danger(float shipX, float targetX) const {
    float cost = 0;
    for (const Passing& p : passing_) {
        // Where the ship is while the thing passes its row: it moves straight to the
        // target at its speed, so it sweeps the span between those two places.
        auto at = [&](float t) {
            float d = targetX - shipX;
            float step = shipSpeed_ * t;
            return std::fabs(d) <= step ? targetX : shipX + (d > 0 ? step : -step);
        };
        float a = at(p.t1), b = at(p.t2);
        float lo = std::min(a, b), hi = std::max(a, b);
        float dist = p.xhi < lo ? lo - p.xhi : (p.xlo > hi ? p.xlo - hi : 0);
        if (dist < p.clear) cost += (p.clear - dist) * 100.f / (0.3f + p.t1);
    }
    for (float x : beside_) {
        float dist = std::fabs(targetX - x);
        if (dist < kArmsLength) cost += (kArmsLength - dist) * 40.f;
    }
    return cost;
}

Bot::Choice Bot::chooseX(float shipX, float shipY) {
    // The one to shoot: the same cube as before while it is on the screen and far
    // enough away for bullets to get there; otherwise the nearest such one. Enemy
    // bullets are only dodged, never chased.
    auto timeTo = [&](const Seen& s) { return (s.pos.y - shipY) / std::max(-s.vel.y, 0.2f); };
    const Seen* target = nullptr;
    for (const Seen& s : seen_)
        if (s.shootable && s.id == target_ && timeTo(s) >= kShootLead) target = &s;
    if (!target) {
        float best = 1e9f;
        for (const Seen& s : seen_) {
            if (!s.shootable) continue;
            float t = timeTo(s);
            if (t >= kShootLead && t < best) {
                best = t;
                target = &s;
            }
        }
    }
    target_ = target ? target->id : 0;
    float want = target ? target->pos.x + target->vel.x * 0.5f : 0.f;
    // With no bullet flying straight up (two or four a volley), stand off to the side
    // so the straightest one meets the target.
    if (target && !slopes_.empty()) {
        float straightest = 1e9f;
        for (float s : slopes_) straightest = std::min(straightest, std::fabs(s));
        if (straightest > 0.05f) {
            float off = straightest * (target->pos.y - shipY);
            want = std::fabs(want - off - shipX) < std::fabs(want + off - shipX) ? want - off : want + off;
        }
    }
    Choice best{shipX, 1e30f};
    weighRow(shipY);
    for (int i = 0; i <= 48; ++i) {
        float x = -6.f + 0.25f * float(i);
        float cost = danger(shipX, x) + 0.6f * std::fabs(x - want) + 0.05f * std::fabs(x - shipX);
        if (cost < best.cost) best = {x, cost};
    }
    return best;
}

void Bot::moveFinger(Vec3 shipPos, Vec3 destination) {
    input::Input& in = input::Input::of(e_);
    Camera* cam = Camera::main(e_);
    if (!cam) return;
    render::ScreenSize s = e_.screen();
    const float margin = 4;
    auto usable = [&](Vec3 p) {
        return p.x >= margin && p.x <= float(s.width) - margin && p.y >= margin && p.y <= float(s.height) - margin &&
               !in.uiHit(p.x, p.y);
    };
    if (regrip_) {
        // A new drag: the finger goes down on the ship itself.
        regrip_ = false;
        Vec3 p = cam->worldToScreenPoint(shipPos);
        p.x = std::clamp(p.x, margin, float(s.width) - margin);
        p.y = std::clamp(p.y, margin, float(s.height) - margin);
        if (!usable(p)) p = {float(s.width) * 0.5f, float(s.height) * 0.3f, 0};
        finger_ = p;
        gripWorld_ = in.screenToWorldPoint({p.x, p.y, 10});
        gripShip_ = shipPos;
        in.feedTouch(kFinger, input::TouchPhase::Began, p.x, p.y);
        down_ = true;
        return;
    }
    if (!down_) {
        regrip_ = true;
        moveFinger(shipPos, destination);
        return;
    }
    // The ship heads for where it was at the grip plus the finger's offset since.
    Vec3 world = gripWorld_ + (destination - gripShip_);
    Vec3 p = cam->worldToScreenPoint(world);
    if (!usable(p)) {
        // Off the screen or over a button: lift the finger, put it down afresh.
        in.feedTouchEnd(kFinger);
        down_ = false;
        regrip_ = true;
        return;
    }
    if (std::fabs(p.x - finger_.x) > 0.01f || std::fabs(p.y - finger_.y) > 0.01f) {
        in.feedTouch(kFinger, input::TouchPhase::Moved, p.x, p.y);
        finger_ = p;
    }
}

void Bot::animate(Engine& e, float) {
    if (!enabled_) return;
    look(e);
    if (!shipSeen_) {
        // No ship on the screen (destroyed): keep the finger where it is.
        if (!down_) moveFinger({0, -3, 0}, {0, -3, 0});
        return;
    }
    // Low in its band, where the most time is left to see things coming; a step
    // up when something flies along that row, as a player lets a sideways shot
    // pass underneath. Climbing costs, so the ship comes back down once it can.
    Choice pick{};
    float pickRow = kLowRow, pickCost = 1e30f;
    for (float row : kRows) {
        Choice c = chooseX(ship_.x, row);
        float cost = c.cost + kClimbCost * (row - kLowRow) + (row == row_ ? 0.f : kRowChangeCost);
        if (cost < pickCost) {
            pickCost = cost;
            pick = c;
            pickRow = row;
        }
    }
    row_ = pickRow;
    moveFinger(ship_, {pick.x, row_, 0});
}

}  // namespace sky::autoplay
