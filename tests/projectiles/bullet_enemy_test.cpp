// Enemy bullets: flight along their own direction, the ship's lives, invincibility
// and pause. (The shield bubble and the walls that remove them have tests of their own.)
#include <gtest/gtest.h>

#include "../player/ship_world.h"
#include "projectiles/bullet_enemy.h"

using namespace sky;
using sky::test::ShipWorld;

namespace {
struct EnemyBullets : ::testing::Test {
    ShipWorld w;
    Template enemyBulletT;
    void SetUp() override {
        enemyBulletT = w.proto("bulletEnemy", [](GameObject* o) {
            o->tag = "bulletEnemy";
            o->localScale = {0.3f, 0.3f, 0.3f};
            o->addComponent<BulletEnemy>();
            o->addComponent<SphereCollider>()->isTrigger = true;
            o->addComponent<MeshRenderer>();
        });
        w.frames();
    }
    // Speed is left at the template's value, which the tests below rely on as 5 unless they call
    // Speed() themselves.
    BulletEnemy* fire(Vec3 at, Vec3 dir) {
        auto* b = w.e.instantiate(enemyBulletT, at, Quat::identity())->getComponent<BulletEnemy>();
        b->MoveDirection(dir);
        return b;
    }
    // Looks for the address among the bullets the engine still has and dereferences it only on a
    // match, so it may be called with a pointer to a bullet that is already gone.
    bool alive(const BulletEnemy* b) const {
        for (BulletEnemy* x : w.e.findAll<BulletEnemy>())
            if (x == b) return !b->gameObject()->destroyPending();
        return false;
    }
};
}  // namespace

// Distance is direction times speed times seconds: 0.6 * 3 = 1.8 across and 0.8 * 3 = 2.4 up after
// one second. The second bullet's direction has length 2, so it covers 2 * 5 = 10; a normalised
// direction would give 5.
TEST_F(EnemyBullets, FlyAlongTheirDirectionTimesTheirSpeedUnnormalisedAndStandStillWhilePaused) {
    BulletEnemy* b = fire({-4, 6, 0}, {0.6f, 0.8f, 0});
    BulletEnemy* twice = fire({4, 6, 0}, {0, 2, 0});
    b->Speed(3);
    w.runFor(1);
    EXPECT_NEAR(b->gameObject()->position().x, -4 + 1.8f, 1e-4);
    EXPECT_NEAR(b->gameObject()->position().y, 6 + 2.4f, 1e-4);
    EXPECT_NEAR(twice->gameObject()->position().y, 6 + 10.f, 1e-4) << "the template speed of 5, twice over";
    Vec3 p = b->gameObject()->position();
    w.gm->pauseGame(false);
    w.runFor(1);
    // Compared exactly, since a paused bullet may not drift even by a rounding error; after the
    // pause, half a second adds 0.8 * 3 * 0.5 = 1.2.
    EXPECT_EQ(b->gameObject()->position(), p);
    w.gm->unPauseGame();
    w.runFor(0.5);
    EXPECT_NEAR(b->gameObject()->position().y, p.y + 1.2f, 1e-4);
}

// The casts select the setter of the base class, whose direction must not steer an enemy bullet.
// The moving one therefore keeps x at -2 and falls from 5 to 0 in one second, and the other stays
// exactly where it was placed.
TEST_F(EnemyBullets, AnUnsetDirectionStandsStillAndThePlayerBulletsDirectionIsNotItsOwn) {
    BulletEnemy* still = fire({2, 5, 0}, {});
    BulletEnemy* b = fire({-2, 5, 0}, {0, -1, 0});
    static_cast<Bullet*>(b)->MoveDirection({1, 0, 0});
    static_cast<Bullet*>(still)->MoveDirection({0, 1, 0});
    w.runFor(1);
    EXPECT_EQ(still->gameObject()->position(), (Vec3{2, 5, 0}));
    EXPECT_NEAR(b->gameObject()->position().x, -2, 1e-6);
    EXPECT_NEAR(b->gameObject()->position().y, 0, 1e-4);
}

TEST_F(EnemyBullets, CrossingTheShipCostsOneLifePerEntryAndTheBulletFliesOn) {
    // Slow enough to stay inside the ship for many physics steps.
    BulletEnemy* b = fire({0, -1, 0}, {0, -1, 0});
    // At speed 1 the bullet goes from y -1 to about -4 in three seconds, so the check against -3.5
    // proves it was not stopped.
    b->Speed(1);
    w.runFor(3);
    EXPECT_EQ(w.player->lives, 2);
    EXPECT_TRUE(alive(b)) << "the ship does not remove it";
    EXPECT_LT(b->gameObject()->position().y, -3.5f) << "it flew on through";
    // Back into the ship: a new entry, another life.
    b->MoveDirection({0, 1, 0});
    w.runFor(2);
    EXPECT_EQ(w.player->lives, 1);
}

// The invincibility of 3 seconds outlasts the 2 second run, in which the bullet travels from y -1
// to about -5.
TEST_F(EnemyBullets, PassThroughAnInvincibleShipWithoutEffectAndStay) {
    w.player->invincibleTime(3);
    BulletEnemy* b = fire({0, -1, 0}, {0, -1, 0});
    b->Speed(2);
    w.runFor(2);
    EXPECT_EQ(w.player->lives, 3);
    EXPECT_TRUE(alive(b));
    EXPECT_LT(b->gameObject()->position().y, -4.5f);
}

TEST_F(EnemyBullets, PassThroughEnemiesWithoutHurtingThem) {
    auto* cube = sky::test::makeEnemy(w.e, {3, 0, 0}, 5, true);
    BulletEnemy* b = fire({3, 2, 0}, {0, -1, 0});
    // From y 2 at speed 5, 1.5 seconds end near -5.5, well beyond the cube at y 0.
    w.runFor(1.5);
    EXPECT_TRUE(alive(b));
    EXPECT_LT(b->gameObject()->position().y, -5.f);
    EXPECT_TRUE(cube->hits.empty());
    EXPECT_EQ(w.player->lives, 3);
}
