// The arena as the game's data builds it: the boundary walls around what the camera
// shows, where the director puts its enemies, and the scrolling side walls.
#include <gtest/gtest.h>

#include "app/session.h"
#include "enemies/enemy.h"
#include "game/game_manager.h"
#include "platform/physics/components.h"
#include "platform/render/camera.h"
#include "projectiles/level_scroll.h"
#include "projectiles/wall.h"
#include "waves/enemy_spawner.h"

using namespace sky;

namespace {

struct Arena : ::testing::Test {
    std::unique_ptr<app::Session> s;
    EnemySpawner* director = nullptr;
    Camera* cam = nullptr;

    void SetUp() override {
        app::Options o;
        o.headless = true;
        o.data = std::string(SKY_SOURCE_DIR) + "/data";
        s = std::make_unique<app::Session>(o);
        s->begin();
        s->step(1.f / 60);
        director = GameManager::instance->Spawner().get();
        cam = Camera::main(s->engine());
        ASSERT_NE(director, nullptr);
        ASSERT_NE(cam, nullptr);
    }

    struct Box {
        Vec3 lo, hi;
        bool contains(Vec3 p) const { return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y; }
    };
    static Box box(Wall* w) {
        auto* c = w->gameObject()->getComponent<BoxCollider>();
        Vec3 half = Vec3::scaleOf(c->size, w->gameObject()->lossyScale()) * 0.5f;
        Vec3 at = w->gameObject()->position() + c->centre;
        return {at - half, at + half};
    }
    std::vector<Wall*> walls() const { return s->engine().findAll<Wall>(); }
    // The field as the camera shows it at the depth of the field.
    Box visible() const {
        Vec3 lo = cam->viewportToWorldPoint({0, 0, 10}), hi = cam->viewportToWorldPoint({1, 1, 10});
        return {lo, hi};
    }
};

}  // namespace

TEST_F(Arena, EveryWallIsATriggerAndNoneRemovesAnEnemyWhereTheDirectorPlacesOne) {
    ASSERT_GE(walls().size(), 5u);
    const float x = director->maxX, y = director->spawnY;
    // Regular cubes, the shrinker, shooter groups up to 5 above the line, and the
    // sideways shooters outside the spawn band.
    const Vec3 places[] = {{-x, y, 0}, {x, y, 0}, {0, y + 2, 0}, {-x, y + 5, 0}, {x, y + 5, 0},
                           {x + 3, y - 3, 0}, {-(x + 3), y - 7, 0}};
    for (Wall* w : walls()) {
        auto* c = w->gameObject()->getComponent<BoxCollider>();
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->isTrigger) << w->gameObject()->name;
        if (!w->destroyEnemies) continue;
        for (Vec3 p : places) EXPECT_FALSE(box(w).contains(p)) << w->gameObject()->name;
    }
}

TEST_F(Arena, WhatLeavesTheVisibleFieldDownwardsOrSidewaysMeetsARemovingWall) {
    Box v = visible();
    ASSERT_LT(v.lo.y, -3.f);  // the ship's lowest row is on the screen
    ASSERT_GT(v.hi.x, 6.f);
    // The spawn line lies above what the camera shows: cubes come in from outside.
    EXPECT_GT(director->spawnY - 0.5f, v.hi.y);
    auto removedAt = [&](Vec3 p, bool Wall::*flag) {
        for (Wall* w : walls())
            if (w->*flag && box(w).contains(p)) return true;
        return false;
    };
    // Straight down, far out to either side, and (for bullets) straight up: every
    // kind that can go that way is taken somewhere along the way.
    auto along = [&](Vec3 from, Vec3 dir, bool Wall::*flag) {
        for (float d = 0; d < 60; d += 0.25f)
            if (removedAt(from + dir * d, flag)) return true;
        return false;
    };
    for (float x : {-6.f, 0.f, 6.f}) {
        EXPECT_TRUE(along({x, v.lo.y, 0}, {0, -1, 0}, &Wall::destroyEnemies)) << x;
        EXPECT_TRUE(along({x, v.lo.y, 0}, {0, -1, 0}, &Wall::destroyParticles)) << x;
        EXPECT_TRUE(along({x, v.lo.y, 0}, {0, -1, 0}, &Wall::destroyEnemyBullets)) << x;
        EXPECT_TRUE(along({x, -3, 0}, {0, 1, 0}, &Wall::destroyPlayerBullets)) << x;
        EXPECT_TRUE(along({x, -3, 0}, {0, 1, 0}, &Wall::destroyEnemyBullets)) << x;
    }
    for (float y : {-3.f, 5.f, 15.f})
        for (float side : {-1.f, 1.f}) {
            EXPECT_TRUE(along({0, y, 0}, {side, 0, 0}, &Wall::destroyEnemies)) << y;
            EXPECT_TRUE(along({0, y, 0}, {side, 0, 0}, &Wall::destroyPlayerBullets)) << y;
            EXPECT_TRUE(along({0, y, 0}, {side, 0, 0}, &Wall::destroyParticles)) << y;
        }
    // One wall lets the next wave come once a held enemy is far enough down, and it
    // lies on the way down, inside the field.
    int release = 0;
    for (Wall* w : walls())
        if (w->removeHoldWave && !w->destroyEnemies) {
            ++release;
            EXPECT_TRUE(box(w).contains({-6, box(w).lo.y, 0}) && box(w).contains({6, box(w).lo.y, 0}));
            EXPECT_GT(box(w).lo.y, v.lo.y);
            EXPECT_LT(box(w).hi.y, v.hi.y);
        }
    EXPECT_EQ(release, 1);
}

TEST_F(Arena, TheShaftStartsWithTwelveSegmentsBesideTheField) {
    auto scrolls = s->engine().findAll<LevelScroll>();
    ASSERT_EQ(scrolls.size(), 1u);
    LevelScroll* ls = scrolls[0];
    EXPECT_EQ(ls->walls.size(), 12u);
    EXPECT_GT(ls->scrollSpeed, 0.f);
    for (auto& r : ls->walls) {
        GameObject* g = r.get();
        ASSERT_NE(g, nullptr);
        EXPECT_GE(std::fabs(g->position().x), director->maxX + 1);  // beside the band the cubes use
    }
}
