// The shipped tuning of the cross shooter's fans against a ship that stands still:
// a ship loses no further life for a while after a hit, so no fan may be able to
// take two lives at once. Its fans leave the shooter's own row and column clear
// beyond arm's length, and a ship anywhere beside it loses at most one life a fan.
#include <gtest/gtest.h>

#include <vector>

#include "../support/shipped_game.h"
#include "enemies/enemy.h"
#include "game/game_manager.h"
#include "player/player.h"
#include "waves/enemy_spawner.h"

using namespace sky;

namespace {

// The times at which a still ship at the start height lost lives to a cross
// shooter held at (dx, dy) from it, over `seconds`.
std::vector<double> lossesBeside(float dx, float dy, double seconds) {
    test::ShippedGame g;
    Player* p = Player::instance.get();
    EnemySpawner* w = GameManager::instance->Spawner().get();
    Vec3 ship = p->gameObject()->position();
    GameObject* o = w->createEnemy(ship + Vec3{dx, dy, 0}, g.e.findTemplate("enemyShooterCross"));
    Enemy* shooter = o->getComponent<Enemy>();
    shooter->LivesMax(100000);
    shooter->Speed(0);
    std::vector<double> at;
    int lives = p->lives;
    while (g.e.time() < seconds && p->lives > -5) {
        g.e.frame(1.f / 60);
        for (; lives > p->lives; --lives) at.push_back(g.e.time());
        p->lives = 3;  // the test watches every burst, not only the first three lives
        lives = 3;
    }
    return at;
}

}  // namespace

TEST(FairFire, ALevelShipBeyondArmsLengthIsNotHitByTheCrossShootersSidewaysFans) {
    for (float dx : {-6.f, -3.f, 2.5f, 4.f, 6.f}) {
        SCOPED_TRACE(dx);
        EXPECT_TRUE(lossesBeside(dx, 0, 12).empty());
    }
    // Straight below it too: the downward fan opens around the ship.
    EXPECT_TRUE(lossesBeside(0, 4, 12).empty());
}

TEST(FairFire, AShipAnywhereBesideTheCrossShooterLosesAtMostOneLifeAFan) {
    int hit = 0;
    for (float dx : {2.5f, 4.f, 6.f, -5.f})
        for (float dy : {-1.4f, -0.8f, -0.4f, 0.4f, 0.8f, 1.4f}) {
            SCOPED_TRACE(testing::Message() << dx << ", " << dy);
            std::vector<double> at = lossesBeside(dx, dy, 12);
            hit += !at.empty();
            // A fan passes in well under half a second: two losses closer than that
            // would be two bullets of one fan.
            for (size_t i = 1; i < at.size(); ++i) EXPECT_GT(at[i] - at[i - 1], 0.5) << at[i];
        }
    EXPECT_GT(hit, 4) << "the fans still threaten a ship that does not move out of their way";
}
