// Bullets, the ship and enemies meeting through the physics world, as in a game.
#include <gtest/gtest.h>

#include <algorithm>

#include "../player/ship_world.h"
#include "../support/shipped_game.h"
#include "platform/data/game_data.h"

using namespace sky;
using input::TouchPhase;
using sky::test::makeEnemy;
using sky::test::ShipWorld;
using sky::test::StandInEnemy;

namespace {
struct Contacts : ::testing::Test {
    ShipWorld w;
    void SetUp() override {
        w.bulletT.get()->getComponent<Bullet>()->Speed(14);  // as in the game's data
        w.frames();
    }
};
}  // namespace

TEST_F(Contacts, AVolleyFlyingIntoAnEnemyHitsItOnceAndTheBulletGoes) {
    auto* cube = makeEnemy(w.e, {0, 3, 0}, 5, true);
    w.attack->shoot();
    ASSERT_EQ(w.liveBullets(), 1u);
    w.runFor(1);
    EXPECT_EQ(cube->hits, std::vector<float>{1.f});
    EXPECT_EQ(w.scatters(), 1u);
    EXPECT_EQ(w.liveBullets(), 0u);
}

TEST_F(Contacts, ANonPiercingBulletEnteringTwoEnemiesInOneStepHurtsOnlyOne) {
    // Two cubes overlapping the same spot of the bullet's path.
    auto* a = makeEnemy(w.e, {-0.3f, 3, 0}, 5, true);
    auto* b = makeEnemy(w.e, {0.3f, 3, 0}, 5, true);
    w.attack->shoot();
    w.runFor(1);
    EXPECT_EQ(a->hits.size() + b->hits.size(), 1u);
    EXPECT_EQ(w.scatters(), 1u);
}

TEST_F(Contacts, ASecondBulletEnteringACubeKilledEarlierInTheSameStepIsUsedUpOnIt) {
    // Two bullets side by side reach a one-life cube in the same physics step, with
    // a second cube behind it. The first kills the front cube; the second still
    // hits it (the dead cube ignores the hit), bursts and goes, and never reaches
    // the cube behind.
    makeEnemy(w.e, {0, 3, 0}, 1, true);  // gone once it is dead: not read afterwards
    auto* back = makeEnemy(w.e, {0, 5.5f, 0}, 5, true);
    for (float x : {-0.05f, 0.05f}) {
        GameObject* b = w.e.instantiate(w.bulletT, {x, 1.5f, 0}, Quat::identity());
        b->getComponent<Bullet>()->Damage(1);
        b->getComponent<Bullet>()->MoveDirection({0, 1, 0});
    }
    w.runFor(1.5);
    EXPECT_TRUE(back->hits.empty());
    ASSERT_EQ(w.scatters(), 2u);
    for (EnemyDead* burst : w.e.findAll<EnemyDead>()) EXPECT_LT(burst->gameObject()->position().y, 4.f);
    EXPECT_EQ(w.liveBullets(), 0u);
}

TEST_F(Contacts, APiercingBulletHitsEachEnemyOnItsWayOnce) {
    std::vector<StandInEnemy*> column;
    for (int i = 0; i < 3; ++i) column.push_back(makeEnemy(w.e, {0, 2.f + 2.5f * float(i), 0}, 5, true));
    w.attack->piercing = true;
    w.attack->shoot();
    w.runFor(1.5);
    EXPECT_EQ(column[0]->hits, std::vector<float>{1.f});
    EXPECT_EQ(column[1]->hits, std::vector<float>{0.85f});
    EXPECT_EQ(column[2]->hits, std::vector<float>{0.85f * 0.85f});
    EXPECT_EQ(w.scatters(), 3u);
    EXPECT_EQ(w.liveBullets(), 1u);
}

TEST_F(Contacts, AnEnemyAboveTheScreenIsPassed) {
    float top = w.cam->viewportToWorldPoint({0.5f, 1, 10}).y;
    auto* high = makeEnemy(w.e, {0, top + 1.5f, 0}, 5, true);
    w.attack->shoot();
    w.runFor(2.5);
    EXPECT_TRUE(high->hits.empty());
    EXPECT_EQ(w.liveBullets(), 1u);
    EXPECT_GT(w.bullets()[0]->gameObject()->position().y, top + 3);
}

TEST_F(Contacts, AnEnemyRunningIntoTheShipCostsOneLifePerEntry) {
    auto* cube = makeEnemy(w.e, {0, 0, 0}, 5, true);
    GameObject* c = cube->gameObject();
    // Moved down by setting its position, as enemies descend, and held still on
    // the ship for a while, overlapping it for many physics steps.
    auto runInto = [&] {
        c->setPosition({0, 0, 0});
        for (int i = 0; i < 60; ++i) {
            c->setPosition({0, std::max(c->position().y - 0.1f, -3.f), 0});
            w.frames();
        }
        c->setPosition({0, 2, 0});
        w.frames(3);
    };
    runInto();
    EXPECT_EQ(w.player->lives, 2);
    runInto();
    EXPECT_EQ(w.player->lives, 1);
    // A switched-off ship (its collider off) is not touched.
    w.player->disablePlayer();
    runInto();
    EXPECT_EQ(w.player->lives, 1);
}

TEST(ShipData, TheTemplatesInTheDataFolderMakeAWorkingShip) {
    // The endless scene's own ship, bullets and camera.
    test::ShippedGame game;
    Engine& e = game.e;
    Player* p = Player::instance.get();
    ASSERT_NE(p, nullptr);
    GameObject* ship = p->gameObject();
    EXPECT_EQ(ship->name, "Player");
    EXPECT_EQ(ship->tag, "player");
    EXPECT_EQ(ship->position(), (Vec3{0, -3, 0}));
    ASSERT_NE(p->Attack(), nullptr);
    ASSERT_NE(p->Buffs(), nullptr);
    GameObject* bubble = p->shield.get();
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->isDescendantOf(ship));
    EXPECT_FALSE(bubble->activeSelf());
    EXPECT_NE(bubble->getComponent<Shield>(), nullptr);
    p->setShieldActive(true);
    EXPECT_TRUE(bubble->activeSelf());
    p->setShieldActive(false);

    auto* cube = makeEnemy(e, {0, 4, 0}, 5, true);
    p->Attack()->shoot();
    auto bullets = e.findAll<Bullet>();
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_EQ(bullets[0]->gameObject()->tag, "bullet");
    EXPECT_FALSE(bullets[0]->Trail()->enabled);
    for (int i = 0; i < 60; ++i) e.frame(1.f / 60);
    EXPECT_EQ(cube->hits, std::vector<float>{1.f});
}
