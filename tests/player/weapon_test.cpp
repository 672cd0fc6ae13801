// The weapon: volleys, rate of fire, upgrades and the kill streak.
#include <gtest/gtest.h>

#include <cmath>

#include "ship_world.h"

using namespace sky;
using input::TouchPhase;
using sky::test::makeEnemy;
using sky::test::ShipWorld;
using sky::test::StandInEnemy;

namespace {
// Each test gets a fresh world, so upgrades, streak and records do not carry over from one test to
// the next.
struct Weapon : ::testing::Test {
    ShipWorld w;
    // One frame runs the start hooks first, so the values a test sets come after them.
    void SetUp() override { w.frames(); }
    // Fires one volley now and returns its bullets, left to right as fired.
    std::vector<Bullet*> volley() {
        // The new bullets are found by position: whatever stands past the old count belongs to
        // this volley. This relies on findAll listing bullets in the order they were made and on
        // no frame running in between.
        size_t before = w.bullets().size();
        // Clearing the cooldown lets the shot through at once, so tests can fire volley after
        // volley without running frames.
        w.attack->shotSpeedTimer = 0;
        w.attack->shoot();
        auto all = w.bullets();
        return {all.begin() + long(before), all.end()};
    }
    // The arguments are swapped on purpose: with x first, straight up is 0 degrees and a lean to
    // the right is positive.
    static float angleFromUp(Vec3 d) { return std::atan2(d.x, d.y) * kRad2Deg; }
};
}  // namespace

TEST_F(Weapon, VolleyFanAndDamagePerBulletForOneToFiveBullets) {
    // The column x is the sideways part of the direction for one unit upwards, (i - (n - 1) / 2) /
    // n for bullet i. With n = 4 the first bullet has -1.5 / 4 = -0.375, and atan(-0.375) is
    // -20.56 degrees. The damage per bullet is the mean of the full damage and its n-th part: for
    // n = 4, (1 + 0.25) / 2 = 0.625.
    struct Row {
        int n;
        std::vector<float> x, degrees;
        float perBullet;
    };
    const Row rows[] = {
        {1, {0}, {0}, 1.f},
        {2, {-0.25f, 0.25f}, {-14.04f, 14.04f}, 0.75f},
        {3, {-1.f / 3, 0, 1.f / 3}, {-18.43f, 0, 18.43f}, 0.6667f},
        {4, {-0.375f, -0.125f, 0.125f, 0.375f}, {-20.56f, -7.13f, 7.13f, 20.56f}, 0.625f},
        {5, {-0.4f, -0.2f, 0, 0.2f, 0.4f}, {-21.80f, -11.31f, 0, 11.31f, 21.80f}, 0.6f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("n = " + std::to_string(r.n));
        w.attack->multishot = r.n;
        auto bs = volley();
        ASSERT_EQ(bs.size(), size_t(r.n));
        float total = 0;
        for (int i = 0; i < r.n; ++i) {
            Vec3 d = bs[size_t(i)]->MoveDirection();
            EXPECT_NEAR(d.length(), 1, 1e-6);
            // The direction has length 1, so dividing by its upward part brings back the slope
            // from before it was normalized.
            EXPECT_NEAR(d.x / d.y, r.x[size_t(i)], 1e-6);
            EXPECT_NEAR(angleFromUp(d), r.degrees[size_t(i)], 0.01);
            EXPECT_NEAR(bs[size_t(i)]->Damage(), r.perBullet, 1e-4);
            // all from the same point half a unit above the ship
            EXPECT_EQ(bs[size_t(i)]->gameObject()->position(), (w.ship->position() + Vec3{0, 0.5f, 0}));
            total += bs[size_t(i)]->Damage();
        }
        EXPECT_NEAR(total, (float(r.n) + 1) / 2, 1e-5);  // (n + 1) / 2 volleys' worth
    }
}

TEST_F(Weapon, PerBulletDamageIsComputedInSinglePrecision) {
    w.attack->damage = 2.3f;
    w.attack->multishot = 3;
    // The comparison is exact, so the weapon has to round as this float expression does; a
    // calculation in double could differ in the last bit.
    for (Bullet* b : volley()) EXPECT_EQ(b->Damage(), (2.3f + 2.3f / 3.f) * 0.5f);
}

TEST_F(Weapon, HoldingAFingerFiresAtOnceThenEveryIntervalPlusUpToAFrame) {
    // Runs frames for the given time and notes the game time after each frame in which the number
    // of bullets changed. A volley is thus dated to the end of its frame.
    auto volleyTimes = [&](double seconds) {
        std::vector<double> times;
        size_t seen = w.bullets().size();
        double end = w.e.time() + seconds;
        while (w.e.time() < end) {
            w.frames();
            if (w.bullets().size() != seen) times.push_back(w.e.time());
            seen = w.bullets().size();
        }
        return times;
    };
    w.touch(TouchPhase::Began, {0, 0, 0});
    // The touch is only queued here and is read in the next frame, so the first volley is due one
    // frame from now.
    double downAt = w.e.time() + 1.0 / 60;
    auto t = volleyTimes(3);
    // After the first volley at 1/60 s, five more come at gaps of 0.5 to 0.517 s, the last by
    // about 2.6 s. A seventh could not come before 3.017 s.
    ASSERT_EQ(t.size(), 6u);
    EXPECT_NEAR(t[0], downAt, 1e-9);  // the first shoot fires at once
    for (size_t i = 1; i < t.size(); ++i) {
        EXPECT_GE(t[i] - t[i - 1], 0.5 - 1e-6);
        EXPECT_LE(t[i] - t[i - 1], 0.5 + 1.0 / 60 + 1e-6);
    }
    // Four upgrades of 0.1 each take the interval from 0.5 to 0.1; the fifth has to stay at the
    // minimum.
    for (int i = 0; i < 4; ++i) w.attack->upgradeShotSpeed();
    EXPECT_NEAR(w.attack->shotSpeed, 0.1f, 1e-6);
    w.attack->upgradeShotSpeed();
    EXPECT_EQ(w.attack->shotSpeed, PlayerAttack::shotSpeedMin);
    volleyTimes(0.6);  // the running cooldown was not shortened; settle
    t = volleyTimes(2);
    // Even at the longest gap, about 0.117 s, two seconds hold some 17 volleys, so 15 leaves a
    // margin.
    ASSERT_GE(t.size(), 15u);
    for (size_t i = 1; i < t.size(); ++i) {
        EXPECT_GE(t[i] - t[i - 1], 0.1 - 1e-6);
        EXPECT_LE(t[i] - t[i - 1], 0.1 + 1.0 / 60 + 1e-6);
    }
}

TEST_F(Weapon, CooldownRunsWhilePausedAndStopsWhileTheWeaponIsOff) {
    w.attack->shoot();
    EXPECT_EQ(w.attack->shotSpeedTimer, 0.5f);
    w.gm->pauseGame(false);
    w.runFor(0.25);
    // Game time goes on during a pause, and the 0.25 s that passed came off the 0.5 s cooldown.
    EXPECT_NEAR(w.attack->shotSpeedTimer, 0.25f, 1e-5);
    w.gm->unPauseGame();
    // Unpaused first, so that the switched-off weapon is the only thing left that can hold the
    // timer.
    w.player->disablePlayer();
    float held = w.attack->shotSpeedTimer;
    w.runFor(1);
    EXPECT_EQ(w.attack->shotSpeedTimer, held);
}

TEST_F(Weapon, SmallBulletsAlternateSidesAcrossVolleys) {
    w.attack->setSmallBullets();
    // An odd count is needed: three bullets end on the side they began with, so the next volley
    // starts on the other side only if the weapon remembers the side between volleys. With two,
    // both volleys would look the same.
    w.attack->multishot = 3;
    auto offsets = [&] {
        std::vector<float> xs;
        for (Bullet* b : volley()) xs.push_back(b->gameObject()->position().x - w.ship->position().x);
        return xs;
    };
    EXPECT_EQ(offsets(), (std::vector<float>{0.25f, -0.25f, 0.25f}));
    EXPECT_EQ(offsets(), (std::vector<float>{-0.25f, 0.25f, -0.25f}));
}

TEST_F(Weapon, DamageUpgradesHaveNoCapButTheColourStopsAtTheLastLevel) {
    const auto& m = w.materials;  // three levels
    EXPECT_EQ(volley()[0]->gameObject()->getComponent<MeshRenderer>()->material.color, m[0].color);
    for (int i = 0; i < 7; ++i) w.attack->upgradeDamage();
    // Seven upgrades of 0.5 on a starting damage of 1 give 4.5, while the colour index stops at 2,
    // the last of the three materials.
    EXPECT_FLOAT_EQ(w.attack->damage, 4.5f);
    EXPECT_EQ(w.attack->dmgIndex, 2);
    Bullet* b = volley()[0];
    EXPECT_FLOAT_EQ(b->Damage(), 4.5f);
    EXPECT_EQ(b->gameObject()->getComponent<MeshRenderer>()->material.color, m[2].color);
    // Only the property setters are bounded.
    w.attack->Damage(10);
    EXPECT_EQ(w.attack->damage, PlayerAttack::damageMax);
    w.attack->ShotSpeed(0.01f);
    EXPECT_EQ(w.attack->shotSpeed, PlayerAttack::shotSpeedMin);
}

TEST_F(Weapon, BulletSizeChangesMoveDamageAndInterval) {
    // The world uses one bullet template for all three sizes, so separate ones are needed to tell
    // which was chosen.
    Template small = w.proto("small", [](GameObject* o) { o->addComponent<Bullet>(); });
    Template big = w.proto("big", [](GameObject* o) { o->addComponent<Bullet>(); });
    w.attack->bullet_small = small;
    w.attack->bullet_big = big;
    w.attack->setSmallBullets();
    EXPECT_TRUE(w.attack->SmallBullets());
    EXPECT_EQ(w.attack->bullet_current.get(), small.get());
    EXPECT_FLOAT_EQ(w.attack->damage, 0.5f);
    EXPECT_FLOAT_EQ(w.attack->shotSpeed, 0.3f);
    EXPECT_EQ(w.attack->dmgIndex, 0);
    // Each of the two interval steps is bounded below.
    w.attack->shotSpeed = 0.25f;
    w.attack->setSmallBullets();
    // Taking the full 0.2 off 0.25 would leave 0.05, below the minimum.
    EXPECT_EQ(w.attack->shotSpeed, PlayerAttack::shotSpeedMin);

    // Damage and interval go back to their starting values, but the colour index does not: the 1
    // expected below counts up from the 0 left by the small bullets.
    w.attack->damage = 1;
    w.attack->shotSpeed = 0.5f;
    w.attack->setBigBullets();
    EXPECT_TRUE(w.attack->BigBullets());
    EXPECT_EQ(w.attack->bullet_current.get(), big.get());
    EXPECT_FLOAT_EQ(w.attack->shotSpeed, 0.7f);
    EXPECT_FLOAT_EQ(w.attack->damage, 1.5f);
    EXPECT_EQ(w.attack->dmgIndex, 1);
}

TEST_F(Weapon, PiercingShotsShowTheirTrailInTheBulletColour) {
    Bullet* plain = volley()[0];
    EXPECT_FALSE(plain->Piercing());
    ASSERT_NE(plain->Trail(), nullptr);
    EXPECT_FALSE(plain->Trail()->enabled);
    w.attack->piercing = true;
    // One upgrade moves the bullets to the second material, so a trail in that colour must have
    // taken it from the current level.
    w.attack->upgradeDamage();
    Bullet* p = volley()[0];
    EXPECT_TRUE(p->Piercing());
    EXPECT_TRUE(p->Trail()->enabled);
    EXPECT_EQ(p->Trail()->material.color, w.materials[1].color);
}

// --- the kill streak, with stand-ins that report hits and deaths like enemies

TEST_F(Weapon, AKillByTheFirstHitResetsTheStreakEvenMidStreak) {
    w.player->streak = 5;
    auto* a = makeEnemy(w.e, {0, 5, 0}, 1);
    // The enemy's only life goes with this hit. Its death is checked against the streak before the
    // hit is recorded, so it is not yet the last enemy damaged and the kill resets the streak.
    a->loseLife(1);
    EXPECT_EQ(w.player->streak, 0);
    // The dying enemy is recorded as the last one damaged, for this frame.
    EXPECT_EQ(w.attack->LastDamagedEnemy(), a);
    w.frames();
    EXPECT_EQ(w.attack->LastDamagedEnemy(), nullptr);
}

TEST_F(Weapon, DamagingASecondLivingEnemyResetsAtOnceAndItsKillThenCountsOne) {
    w.player->streak = 4;
    auto* a = makeEnemy(w.e, {-2, 5, 0});
    auto* b = makeEnemy(w.e, {2, 5, 0}, 2);
    a->loseLife(1);
    // No enemy was damaged before this one, so the first hit is not a change of target.
    EXPECT_EQ(w.player->streak, 4);
    b->loseLife(1);
    EXPECT_EQ(w.player->streak, 0);
    EXPECT_EQ(w.gui->streakShown, 0);
    // This enemy was recorded by its earlier hit, so its death counts: the streak goes from 0 to
    // 1.
    b->loseLife(1);  // lethal
    EXPECT_EQ(w.player->streak, 1);
    EXPECT_EQ(w.gui->streakShown, 1);
    EXPECT_EQ(w.e.prefs().getInt("streak"), 1);  // the best streak record
}

TEST_F(Weapon, KillsAfterEarlierHitsExtendTheStreakAndSetTheRecord) {
    for (int i = 0; i < 3; ++i) {
        auto* c = makeEnemy(w.e, {0, 5, 0}, 2);
        c->loseLife(1);
        c->loseLife(1);
        // The frame completes the destruction and so clears the last damaged enemy; the next
        // enemy's first hit is then no change of target.
        w.frames();
    }
    EXPECT_EQ(w.player->streak, 3);
    EXPECT_EQ(w.e.prefs().getInt("streak"), 3);
}

TEST_F(Weapon, AnEnemyThatEscapesAfterDamageDoesNotBreakTheStreak) {
    w.player->streak = 3;
    auto* a = makeEnemy(w.e, {0, 5, 0});
    a->loseLife(1);
    w.e.destroy(a->gameObject());  // a wall removes it: no death
    // Once the removed enemy is gone, nothing is recorded as last damaged, so the hit on the next
    // one keeps the streak at 3.
    w.frames();
    auto* b = makeEnemy(w.e, {0, 5, 0}, 2);
    b->loseLife(1);
    EXPECT_EQ(w.player->streak, 3);
    b->loseLife(1);
    EXPECT_EQ(w.player->streak, 4);
}

TEST_F(Weapon, ShootersLeaveTheStreakAlone) {
    w.player->streak = 2;
    auto* a = makeEnemy(w.e, {0, 5, 0});
    a->loseLife(1);
    auto* shooter = makeEnemy(w.e, {1, 5, 0}, 1);
    shooter->reports = false;
    // A kill by the first hit would reset the streak if it were reported; without reports the
    // weapon neither checks the streak nor replaces the last damaged enemy.
    shooter->loseLife(1);
    EXPECT_EQ(w.player->streak, 2);
    EXPECT_EQ(w.attack->LastDamagedEnemy(), a);
}

TEST_F(Weapon, TwoBulletsOfOneVolleyHittingTwoLivingEnemiesResetTheStreak) {
    auto* a = makeEnemy(w.e, {-1, 2, 0});
    auto* b = makeEnemy(w.e, {1, 2, 0});
    a->loseLife(1);  // A is the enemy damaged last
    // Set after the direct hit, so only the two bullets can change it.
    w.player->streak = 3;
    w.attack->multishot = 2;
    auto bs = volley();
    ASSERT_EQ(bs.size(), 2u);
    // Both bullets enter their enemies in the same physics tick.
    w.e.dispatchTrigger(*bs[0]->gameObject(), *a->gameObject());
    // The first bullet hits the enemy already recorded, so the streak holds; the second hits
    // another while the first still lives, which resets it.
    EXPECT_EQ(w.player->streak, 3);
    w.e.dispatchTrigger(*bs[1]->gameObject(), *b->gameObject());
    EXPECT_EQ(w.player->streak, 0);
    EXPECT_EQ(a->hits.size(), 2u);
    // With two bullets each carries (1 + 1 / 2) / 2 = 0.75 of the damage.
    EXPECT_EQ(b->hits, std::vector<float>{0.75f});
}
