// The pattern shooters: the cross and triple fans, the twister's turning axes and
// the pivot twister's line from pivot to marker.
#include <gtest/gtest.h>

#include "enemies/enemy_shooter_cross.h"
#include "enemies/enemy_triple_shooter.h"
#include "enemies/enemy_twister.h"
#include "enemies/enemy_twister2.h"
#include "shooters.h"

using namespace sky;
using sky::test::angleOf;
using sky::test::Shot;

namespace {

// Checks the fire patterns of four shooters by the bullets they really put into the scene. Each
// test makes a shooter from a template of its own, runs one frame so that it starts, and then lets
// record() step the engine while new bullets are logged in shots. Bullets first seen in the same
// frame count as one volley, and volleyAngles() turns the volleys into degrees that expectAngles()
// compares in creation order. The shot list and the clock belong to the fixture, so a test that
// makes several shooters in turn has to clear the list and destroy the old shooter between cases.
struct PatternShooters : ::testing::Test, sky::test::ShooterField {
    // The angles of each volley, in the order the bullets were made.
    std::vector<std::vector<float>> volleyAngles() const {
        std::vector<std::vector<float>> out;
        for (auto& v : volleys()) {
            out.emplace_back();
            for (const Shot& s : v) out.back().push_back(angleOf(s.dir));
        }
        return out;
    }
};

// The size check comes first because the loop indexes got by want's length. A failed ASSERT leaves
// only this helper, so the calling test goes on to its next line. Angles are compared as plain
// numbers without wrapping, so 359.9 does not match 0.
void expectAngles(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << "bullet " << i;
}

}  // namespace

TEST_F(PatternShooters, ACrossShooterFiresItsFansRightUpLeftAndDownAtSpeedThree) {
    struct Case { int perShot; std::vector<std::vector<float>> fans; };
    const Case cases[] = {
        {3, {{350, 0, 10}, {80, 90, 100}, {170, 180, 190}, {260, 270, 280}}},
        {1, {{0}, {90}, {180}, {270}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perShot);
        // Only the list is emptied. The fixture's set of seen ids stays, so bullets of the
        // previous case that are still flying are not logged a second time.
        shots.clear();
        auto* s = make<EnemyShooterCross>({1, 4, 0}, [&](EnemyShooterCross& k) {
            k.bulletsPerShot = c.perShot;
            k.timeBetweenShots = 0.2f;
            k.timeBetweenBursts = 5;
            k.shotsPerBurst = 7;  // ignored: a burst is always four fans
        });
        frame();
        // The extra second covers the four fans, 0.6 s from first to last at 0.2 s apart, and ends
        // well before the 5 s pause could let a second burst in.
        record(s->burstTimer + 1);
        auto got = volleyAngles();
        ASSERT_EQ(got.size(), 4u);
        for (size_t g = 0; g < 4; ++g) expectAngles(got[g], c.fans[g]);
        auto v = volleys();
        // Shots are only noticed at whole frames of 1/60 s, so a gap may be off by up to one
        // frame.
        for (size_t g = 1; g < 4; ++g) EXPECT_NEAR(v[g][0].t - v[g - 1][0].t, 0.2, 1.0 / 60 + 1e-6);
        for (const Shot& sh : shots) {
            EXPECT_EQ(sh.speed, 3.f);
            EXPECT_NEAR(sh.dir.length(), 1, 1e-6);
            // Bullets appear half a unit from the shooter's centre along their own direction: the
            // one at 0 degrees starts at (1.5, 4), the one at 90 degrees at (1, 4.5).
            Vec3 off = sh.pos - Vec3{1, 4, 0};
            EXPECT_NEAR(off.x, sh.dir.x * 0.5f, 1e-6);
            EXPECT_NEAR(off.y, sh.dir.y * 0.5f, 1e-6);
        }
        e.destroy(s->gameObject());
        frame();
    }
}

TEST_F(PatternShooters, TheCrossFansAreTheDirectionsOfTheirAnglesInSinglePrecision) {
    auto* s = make<EnemyShooterCross>({0, 5, 0});
    frame();
    ASSERT_EQ(s->dir.size(), 4u);
    // As listed for three bullets 10 degrees apart.
    EXPECT_NEAR(s->dir1[0].x, 0.9848f, 1e-4);
    EXPECT_NEAR(s->dir1[0].y, -0.1736f, 1e-4);
    EXPECT_NEAR(s->dir2[2].x, -0.1736f, 1e-4);
    EXPECT_NEAR(s->dir2[2].y, 0.9848f, 1e-4);
    EXPECT_NEAR(s->dir4[2].x, 0.1736f, 1e-4);
    EXPECT_NEAR(s->dir4[2].y, -0.9848f, 1e-4);
    for (int g = 0; g < 4; ++g)
        for (int j = 0; j < 3; ++j) {
            // Fan g is centred on 90 * g and its three bullets lie 10 degrees apart, so g = 1, j =
            // 0 gives 90 + 0 - 10 = 80. The comparison below is exact, so this has to stay in
            // float with the same order of operations; computing it in double could change the
            // last bits.
            float theta = 90.f * float(g) + 10.f * float(j) - 10.f * 2 / 2;
            Vec3 want{std::cos(theta * 0.017453292f), std::sin(theta * 0.017453292f), 0};
            EXPECT_EQ(s->dir[size_t(g)][size_t(j)], want) << g << "," << j;
        }
}

TEST_F(PatternShooters, ATripleShooterAlternatesItsFullFanAndTheGapsAcrossBursts) {
    auto* s = make<EnemyTripleShooter>({0, 6, 0}, [](EnemyTripleShooter& k) {
        k.shotsPerBurst = 3;
        k.timeBetweenShots = 0.2f;
        k.timeBetweenBursts = 1;
    });
    frame();
    // The second fan aims through the gaps of the first: 265 and 275 degrees, 5 to either side of
    // straight down.
    EXPECT_NEAR(s->shootDir2[0].x, -0.0872f, 1e-4);
    EXPECT_NEAR(s->shootDir2[0].y, -0.9962f, 1e-4);
    EXPECT_NEAR(s->shootDir2[1].x, 0.0872f, 1e-4);
    // After the first wait this allows 0.6 s for three shots, the 1 s pause, 0.6 s for the next
    // three and a small margin. That is two whole bursts, and the pause after them keeps a third
    // out.
    record(s->burstTimer + 0.6 + 1 + 0.6 + 0.1);
    auto got = volleyAngles();
    ASSERT_EQ(got.size(), 6u);
    const std::vector<float> full{260, 270, 280}, gaps{265, 275};
    // 3, 2, 3 and then, the alternation running on, 2, 3, 2.
    const std::vector<float>* want[] = {&full, &gaps, &full, &gaps, &full, &gaps};
    for (size_t i = 0; i < 6; ++i) expectAngles(got[i], *want[i]);
    for (const Shot& sh : shots) EXPECT_EQ(sh.speed, 3.f);
}

TEST_F(PatternShooters, ATripleShooterWithOneBulletAShotFiresNothingEverySecondShotButStillSounds) {
    make<EnemyTripleShooter>({0, 6, 0}, [](EnemyTripleShooter& k) {
        // The in-between shot has one bullet fewer than the full one, so with a single bullet it
        // has none.
        k.bulletsPerShot = 1;
        k.shotsPerBurst = 3;
        k.timeBetweenShots = 0.25f;
    });
    frame();
    // Counted from the first shot, shots fall at 0, 0.25 and 0.5 s: a bullet, nothing, a bullet.
    // This stretch takes in the first two and the next one the third, which gives three sounds but
    // only two volleys.
    record(0.3);
    int soundsAfterTwo = shootSounds();
    record(0.3);
    ASSERT_EQ(volleys().size(), 2u);
    expectAngles(volleyAngles()[0], {270});
    expectAngles(volleyAngles()[1], {270});
    EXPECT_NEAR(volleys()[1][0].t - volleys()[0][0].t, 0.5, 1.0 / 60 + 1e-6) << "the empty shot waited too";
    EXPECT_EQ(soundsAfterTwo, 2);
    EXPECT_EQ(shootSounds(), 3);
}

TEST_F(PatternShooters, ATwisterFiresAlongItsOwnDownUpRightAndLeftAndTheSoundFollowsAWait) {
    auto* s = make<EnemyTwister>({0, 5, 0}, [](EnemyTwister& k) {
        k.rotationSpeed = 0;
        k.shotsPerBurst = 2;
        k.timeBetweenShots = 0.5f;
    });
    // Turned before the first frame, since the burst comes in that frame. With no rotation speed
    // the axes stay there, so down, up, right and left become 270 + 45 = 315, 135, 45 and 180 + 45
    // = 225.
    s->gameObject()->setRotation(Quat::aroundZ(45));
    frame();  // no first wait: the first burst comes at once
    auto got = volleyAngles();
    ASSERT_EQ(got.size(), 1u);
    expectAngles(got[0], {315, 135, 45, 225});
    EXPECT_EQ(shootSounds(), 0) << "the sound comes one wait after its shot";
    for (const Shot& sh : shots) EXPECT_EQ(sh.speed, 5.f) << "the template's speed";
    record(0.55);
    EXPECT_EQ(shootSounds(), 1);
    EXPECT_EQ(volleys().size(), 2u);
}

TEST_F(PatternShooters, ATwisterKeepsTurningWhilePausedAndItsRunningBurstFiresAlongTheTurningAxes) {
    auto* s = make<EnemyTwister>({0, 5, 0}, [](EnemyTwister& k) {
        k.rotationSpeed = 30;
        k.shotsPerBurst = 3;
        k.timeBetweenShots = 0.5f;
        k.timeBetweenBursts = 0.2f;
    });
    // Taken before the first frame because the turning starts with it; the expected angles below
    // are measured from here.
    double t0 = e.time();
    frame();
    gm->pauseGame();
    // Three seconds are far more than the burst needs, with shots about 0.5 s apart, and more than
    // the 0.2 s pause after it, so a new burst would show up as a fourth volley.
    record(3);
    auto v = volleys();
    ASSERT_EQ(v.size(), 3u) << "the running burst fires on; no new one starts";
    for (size_t i = 0; i < 3; ++i) {
        // The first shot comes from the frame tick before that tick's turn; the
        // others from the routine, after it. 30 degrees a second.
        float turned = i == 0 ? 0 : float(v[i][0].t - t0) * 30;
        expectAngles(volleyAngles()[i], {std::fmod(270 + turned, 360.f), 90 + turned, turned, 180 + turned});
        for (const Shot& sh : v[i]) EXPECT_EQ(sh.bullet->gameObject()->position(), sh.pos) << "standing still";
    }
    // About 90 degrees by now, while the last volley left at about 30, so the turning did not end
    // with the burst.
    EXPECT_NEAR(angleOf(s->gameObject()->rotation().rotate({1, 0, 0})), float(e.time() - t0) * 30, 1e-2);
}

TEST_F(PatternShooters, APivotTwisterFiresBothWaysAlongPivotToMarkerAtThatDistancesSpeed) {
    struct Case { float markerX; };
    for (Case c : {Case{2}, Case{0}}) {
        SCOPED_TRACE(c.markerX);
        shots.clear();
        auto* s = make<EnemyTwister2>({1, 5, 0}, [&](EnemyTwister2& k) {
            GameObject* root = k.gameObject();
            GameObject* pivot = e.createPrototype("Pivot", root);
            GameObject* marker = e.createPrototype("Marker", pivot);
            marker->localPosition = {c.markerX, 0, 0};
            // These references name objects inside the template. The copy has to end up with
            // references to its own pivot and marker, which is checked below before anything is
            // fired.
            k.shootPivot = pivot->ref();
            k.shootDirection = marker->ref();
            k.rotationSpeed = 90;
            k.timeBetweenShots = 0.5f;
            k.timeBetweenBursts = 10;
            k.shotsPerBurst = 5;  // ignored: one volley a burst
        });
        GameObject* pivot = s->shootPivot.get();
        ASSERT_NE(pivot, nullptr);
        ASSERT_TRUE(pivot->isDescendantOf(s->gameObject())) << "the copy turns its own pivot";
        double t0 = e.time();
        frame();
        ASSERT_EQ(shots.size(), 2u);
        // The direction is not brought to unit length: it is the whole line from pivot to marker,
        // and its length acts as a factor on the bullet's speed. The values are exact because the
        // first volley leaves before the pivot has turned.
        EXPECT_EQ(shots[0].dir, (Vec3{c.markerX, 0, 0}));
        EXPECT_EQ(shots[1].dir, (Vec3{-c.markerX, 0, 0}));
        // The start is half that line away from the pivot, so a marker at 2 puts the bullets at x
        // = 2 and x = 0, and a marker at 0 puts both at x = 1.
        EXPECT_EQ(shots[0].pos, (Vec3{1 + c.markerX / 2, 5, 0}));
        EXPECT_EQ(shots[1].pos, (Vec3{1 - c.markerX / 2, 5, 0}));
        record(1);
        Vec3 flown = shots[0].bullet->gameObject()->position() - shots[0].pos;
        // At distance 2 a bullet of speed 5 covers 2 * 5 * 1 = 10 units in the recorded second.
        EXPECT_NEAR(flown.x, c.markerX * 5 * 1, 0.1f) << "twice the template's speed at distance 2, none at 0";
        // The pivot turns; the shooter does not.
        EXPECT_EQ(s->gameObject()->rotation(), Quat::identity());
        EXPECT_NEAR(angleOf(pivot->rotation().rotate({1, 0, 0})), float(e.time() - t0) * 90, 1e-2);
        // Five shots 0.5 s apart would have added more bullets within this second.
        EXPECT_EQ(shots.size(), 2u);
        e.destroy(s->gameObject());
        frame();
    }
}
