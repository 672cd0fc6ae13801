// The burst shooter and the sideways shooter: the burst timer, the shots of a
// burst, pauses, and the sideways shuttle.
#include <gtest/gtest.h>

#include <algorithm>

#include "enemies/enemy_shooter.h"
#include "enemies/enemy_shooter_sideways.h"
#include "shooters.h"

using namespace sky;
using sky::test::Shot;

namespace {

// GoogleTest builds a new fixture for each test, so recorded shots don't carry over from one test
// to another, though they do between the cases of a loop.
struct BurstShooters : ::testing::Test, sky::test::ShooterField {};

// Counts the bursts the frame tick starts.
class CountingShooter : public Derived<CountingShooter, EnemyShooter> {
public:
    static constexpr const char* kKind = "TestCountingShooter";
    int bursts = 0;
    // Counts at the call, before any shot of the routine leaves, so a burst of no shots is counted
    // too. The base routine is returned unchanged and fires as usual.
    Routine shoot() override {
        ++bursts;
        return EnemyShooter::shoot();
    }
};

}  // namespace

TEST_F(BurstShooters, TheFirstShotLeavesHalfAUnitAlongTheShootersDownwardAxis) {
    struct Case { float turn; Vec3 pos, dir; };
    // A turn by a takes the downward axis to (sin a, -cos a), and the shot starts 0.5 along it.
    // For -30 that is (-0.5, -0.866), so the start moves by (-0.25, -0.433) from (2, 5).
    const Case cases[] = {
        {0, {2, 4.5f, 0}, {0, -1, 0}},
        {90, {2.5f, 5, 0}, {1, 0, 0}},  // +x turned towards +y: down becomes right
        {-30, {2 - 0.25f, 5 - 0.4330127f, 0}, {-0.5f, -0.8660254f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        shots.clear();
        auto* s = make<EnemyShooter>({2, 5, 0}, [](EnemyShooter& k) { k.shotsPerBurst = 1; });
        // The turn has to be set before the frame below, because the shot takes its direction in
        // that frame.
        s->gameObject()->setRotation(Quat::aroundZ(c.turn));
        frame();  // timeBetweenBursts 0: the burst comes in the first frame tick
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_NEAR(shots[0].pos.x, c.pos.x, 1e-5);
        EXPECT_NEAR(shots[0].pos.y, c.pos.y, 1e-5);
        EXPECT_NEAR(shots[0].dir.x, c.dir.x, 1e-6);
        EXPECT_NEAR(shots[0].dir.y, c.dir.y, 1e-6);
        EXPECT_EQ(shots[0].speed, 5.f) << "the template's speed";
        e.destroy(s->gameObject());
        // Lets the removal take effect before the next case makes its shooter, so that only one
        // shooter fires at a time.
        frame();
        shots.clear();
    }
}

TEST_F(BurstShooters, ABurstSpacesItsShotsAndTheNextComesTimeBetweenBurstsAfterItsEnd) {
    auto* s = make<EnemyShooter>({0, 5, 0}, [](EnemyShooter& k) {
        k.shotsPerBurst = 3;
        k.timeBetweenShots = 0.25f;
        k.timeBetweenBursts = 1;
    });
    frame();
    EXPECT_GE(s->burstTimer, 0.f);
    EXPECT_LE(s->burstTimer, 1.f) << "the first wait is drawn from [0, timeBetweenBursts]";
    // The sixth shot comes at the latest after a first wait of 1, a full cycle of 3 * 0.25 + 1 =
    // 1.75 and two more waits of 0.25, so 3.25 seconds; 6 leaves ample room.
    record(6);
    ASSERT_GE(shots.size(), 6u);
    // Shots leave on frame ticks, so a gap may be off by up to one frame of 1/60 second, plus a
    // little for rounding.
    const double frameLen = 1.0 / 60 + 1e-6;
    // Six shots give five gaps. Only the one after shot 2 crosses from one burst to the next and
    // should last 1.25 seconds.
    for (size_t i = 0; i + 1 < 6; ++i) {
        double gap = shots[i + 1].t - shots[i].t;
        // Within a burst a shot follows the last by its wait; a burst follows the
        // previous one's last wait by timeBetweenBursts.
        double want = i % 3 == 2 ? 0.25 + 1.0 : 0.25;
        EXPECT_NEAR(gap, want, frameLen) << "after shot " << i;
    }
    EXPECT_EQ(shootSounds(), int(shots.size()));
}

TEST_F(BurstShooters, EmptyBurstsAndNoWaitBetweenBurstsKeepTheTimerGoing) {
    struct Case { int shots; float betweenShots, betweenBursts; int bursts; };
    // Counts are for 180 frames, which is 3 seconds. In the second case 0.105 seconds is 6.3
    // frames, rounded up to 7, so bursts start in frames 1, 9, 17 and so on to 177: 23 of them.
    const Case cases[] = {
        {0, 0, 0, 180},      // an empty burst ends at once: one every frame tick
        {1, 0.105f, 0, 23},  // the wait ends 7 frames after the shot, the next burst comes in the 8th
        {0, 0, 0.5f, 6},     // an empty burst every half second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bursts);
        auto* s = make<CountingShooter>({0, 5, 0}, [&](CountingShooter& k) {
            k.shotsPerBurst = c.shots;
            k.timeBetweenShots = c.betweenShots;
            k.timeBetweenBursts = c.betweenBursts;
        });
        for (int i = 0; i < 180; ++i) frame();
        // With a wait between bursts the first one is drawn at random, which can shift the count
        // by one. Without it the count is exact.
        if (c.betweenBursts > 0) EXPECT_NEAR(s->bursts, c.bursts, 1);
        else EXPECT_EQ(s->bursts, c.bursts);
        e.destroy(s->gameObject());
        frame();
    }
    // The shots are not cleared between cases, so this is the total: 23 bursts of one shot from
    // the second case and none from the empty bursts.
    EXPECT_EQ(shots.size(), 23u);
}

TEST_F(BurstShooters, ABurstRunsOnThroughAPauseWithItsShotsStackedUntilTheUnpause) {
    auto* s = make<CountingShooter>({1, 6, 0}, [](CountingShooter& k) {
        k.shotsPerBurst = 4;
        k.timeBetweenShots = 0.2f;
    });
    auto* rb = s->gameObject()->getComponent<Rigidbody>();
    frame();
    ASSERT_EQ(shots.size(), 1u);
    gm->pauseGame();
    EXPECT_EQ(rb->constraints(), physics::Freeze::PositionZ) << "a shooter is not frozen by a pause";
    // The three shots still due need 3 * 0.2 = 0.6 seconds, well within the 2 recorded here.
    record(2);
    EXPECT_EQ(shots.size(), 4u) << "the burst fires on";
    EXPECT_EQ(s->bursts, 1) << "the timer does not count while paused";
    // Half a unit below the shooter at y 6. Bullets fired during the pause, and the one fired just
    // before it, stay where they started.
    for (const Shot& sh : shots) EXPECT_EQ(sh.bullet->gameObject()->position(), (Vec3{1, 5.5f, 0}));
    gm->unPauseGame();
    record(0.5);
    Vec3 first = shots[0].bullet->gameObject()->position();
    // At speed 5 half a second covers about 2.5 units, so 2 leaves a margin for the ticks.
    EXPECT_LT(first.y, 5.5f - 2);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(shots[size_t(i)].bullet->gameObject()->position(), first) << "they leave together";
    EXPECT_GE(s->bursts, 2);
}

TEST_F(BurstShooters, HitsAndDeathsOfAShooterDoNotReachTheStreak) {
    auto* s = make<EnemyShooter>({0, 5, 0});
    frame();
    EXPECT_EQ(s->Lives(), 5.f);
    player->Streak(2);
    // The hit leaves 4 of 5 lives and the next one kills. The null lastDamagedEnemy shows that the
    // weapon wasn't told of the hit, and the unchanged streak that it wasn't told of the death.
    s->loseLife(1);
    EXPECT_EQ(attack->lastDamagedEnemy.get(), nullptr);
    s->loseLife(10);
    EXPECT_EQ(player->Streak(), 2) << "a kill with no earlier hit would have reset it, had it been told";
    EXPECT_EQ(explosions(), 1);
}

TEST_F(BurstShooters, ASidewaysShooterShuttlesAtItsHeightAndNeverStraysMoreThanAStep) {
    struct Case { float x; bool rightToLeft; float firstStep; };
    const Case cases[] = {
        {-4, false, +1},  // on the left, heading right: inward
        {4, true, -1},    // on the right, heading left: inward
        {4, false, +1},   // on the right heading right: one step out, then back
    };
    // The distance covered in one physics step at speed 3. The shooter turns only after passing an
    // end, so it may overshoot by this much.
    const float step = 3 * Engine::kFixedStep;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        auto* s = make<EnemyShooterSideways>({c.x, 8, 0}, [&](EnemyShooterSideways& k) {
            k.speed = 3;
            k.RightToLeft(c.rightToLeft);
        });
        GameObject* o = s->gameObject();
        float lo = c.x, hi = c.x, firstMove = 0;
        // Ten seconds at speed 3 is about 30 units, enough for several crossings of the 8 units
        // between -4 and 4.
        for (int i = 0; i < 600; ++i) {
            float before = o->position().x;
            frame();
            float dx = o->position().x - before;
            // Keeps the first movement that isn't zero, since a frame may pass without a physics
            // step. Only its sign is compared below.
            if (firstMove == 0) firstMove = dx;
            lo = std::min(lo, o->position().x);
            hi = std::max(hi, o->position().x);
            EXPECT_EQ(o->position().y, 8.f) << "no descent";
        }
        EXPECT_GT(firstMove * c.firstStep, 0.f);
        EXPECT_EQ(s->maxX, 4.f);
        EXPECT_LE(hi, 4 + step + 1e-4f);
        EXPECT_GE(lo, -4 - step - 1e-4f);
        EXPECT_LT(lo, -3.9f) << "it crosses the field";
        EXPECT_GT(hi, 3.9f);
        e.destroy(o);
    }
}

TEST_F(BurstShooters, ASidewaysShooterFiresOneToFourShotsWhateverItsTemplateSays) {
    std::set<int> drawn;
    for (int i = 0; i < 40; ++i) {
        auto* s = make<EnemyShooterSideways>({float(i % 9) - 4, 8, 0},
                                             [&](EnemyShooterSideways& k) { k.shotsPerBurst = i % 2 ? 0 : 9; });
        frame();
        EXPECT_GE(s->shotsPerBurst, 1);
        EXPECT_LE(s->shotsPerBurst, 4);
        drawn.insert(s->shotsPerBurst);
        e.destroy(s->gameObject());
    }
    // Over 40 shooters each of the four values must turn up at least once.
    EXPECT_EQ(drawn.size(), 4u);
}

TEST_F(BurstShooters, ASidewaysShooterWithoutSpeedStaysAtItsStartAndFiresFromThere) {
    // The setup gives no speed, and the shooter must still fire from its unchanged place, half a
    // unit below y 9.
    auto* s = make<EnemyShooterSideways>({-3, 9, 0}, [](EnemyShooterSideways& k) { k.timeBetweenShots = 0.1f; });
    record(2);
    EXPECT_EQ(s->gameObject()->position(), (Vec3{-3, 9, 0}));
    ASSERT_FALSE(shots.empty());
    for (const Shot& sh : shots) EXPECT_EQ(sh.pos, (Vec3{-3, 8.5f, 0}));
}
