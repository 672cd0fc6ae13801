// Player bullets: flight, pause, the top of the screen, hits, piercing.
#include <gtest/gtest.h>

#include "../player/ship_world.h"

using namespace sky;
using sky::test::makeEnemy;
using sky::test::ShipWorld;
using sky::test::StandInEnemy;

namespace {
struct Bullets : ::testing::Test {
    ShipWorld w;
    void SetUp() override { w.frames(); }
    // Fires from the shared template and sets damage, piercing and direction on the new instance.
    // The material gets a known colour so that a test can recognise it on the scatter a hit leaves
    // behind.
    Bullet* fire(Vec3 at, float damage = 1, bool piercing = false, Vec3 dir = {0, 1, 0}) {
        GameObject* o = w.e.instantiate(w.bulletT, at, Quat::identity());
        auto* b = o->getComponent<Bullet>();
        b->Damage(damage);
        b->Piercing(piercing);
        b->MoveDirection(dir);
        o->getComponent<MeshRenderer>()->material = sky::test::colour(1, 0.5f, 0);
        return b;
    }
    // Height of the top edge of the screen on the field.
    float topEdge() const { return w.cam->viewportToWorldPoint({0.5f, 1, 10}).y; }
};
}  // namespace

// In one second at speed 5 the bullet moves 5 * 0.6 = 3 across and 5 * 0.8 = 4 up. The second
// under pause adds nothing, and the last half second adds 2 more in height, ending at 6.
TEST_F(Bullets, FlyStraightAtTheirSpeedAndStandStillWhilePaused) {
    Bullet* b = fire({0, 0, 0});
    b->Speed(5);
    b->MoveDirection({0.6f, 0.8f, 0});
    w.runFor(1);  // 50 physics ticks of 0.02 s
    Vec3 p = b->gameObject()->position();
    EXPECT_NEAR(p.x, 3, 1e-4);
    EXPECT_NEAR(p.y, 4, 1e-4);
    w.gm->pauseGame(false);
    w.runFor(1);
    EXPECT_EQ(b->gameObject()->position(), p);
    w.gm->unPauseGame();
    w.runFor(0.5);
    EXPECT_NEAR(b->gameObject()->position().y, 6, 1e-4);
}

// A direction of length 2 at speed 5 gives 10 units in a second; normalising it would give 5.
TEST_F(Bullets, TheDirectionIsNotNormalisedAgain) {
    Bullet* b = fire({0, 0, 0}, 1, false, {0, 2, 0});
    b->Speed(5);
    w.runFor(1);
    EXPECT_NEAR(b->gameObject()->position().y, 10, 1e-4);
}

// Contacts are handed straight to the engine, with no physics step between them, so the order is
// fixed: enemy a first, then b. The used-up bullet must ignore b although no frame has run since
// the first hit.
TEST_F(Bullets, ANonPiercingBulletHitsOnceLeavesOneScatterAndIsGone) {
    auto* a = makeEnemy(w.e, {0, 2, 0});
    auto* b = makeEnemy(w.e, {0, 2.2f, 0});
    Bullet* bullet = fire({0, 2, 0}, 1.5f);
    // Both enemies in the same tick: the second contact is not reported.
    w.e.dispatchTrigger(*bullet->gameObject(), *a->gameObject());
    w.e.dispatchTrigger(*bullet->gameObject(), *b->gameObject());
    EXPECT_EQ(a->hits, std::vector<float>{1.5f});
    EXPECT_TRUE(b->hits.empty());
    EXPECT_EQ(w.scatters(), 1u);
    EXPECT_EQ(w.e.findAll<EnemyDead>()[0]->material.color, (Color{1, 0.5f, 0, 1}));  // the bullet's colour
    EXPECT_EQ(w.e.findAll<EnemyDead>()[0]->gameObject()->position(), (Vec3{0, 2, 0}));
    // The bullet is counted only after frames have run, which gives its pending destruction time
    // to take effect.
    w.frames();
    EXPECT_EQ(w.liveBullets(), 0u);
}

// Each hit deals the current damage and then scales it by 0.85, so a bullet of 2 deals 2, then
// 1.7, then 1.445. The expected values multiply in that same order because the vectors are
// compared exactly as floats.
TEST_F(Bullets, APiercingBulletLosesFifteenPercentPerHitWithOneScatterEach) {
    Bullet* bullet = fire({0, 0, 0}, 2, true);
    std::vector<StandInEnemy*> row;
    for (int i = 0; i < 3; ++i) row.push_back(makeEnemy(w.e, {0, float(i), 0}));
    for (auto* en : row) w.e.dispatchTrigger(*bullet->gameObject(), *en->gameObject());
    EXPECT_EQ(row[0]->hits, std::vector<float>{2.f});
    EXPECT_EQ(row[1]->hits, std::vector<float>{2.f * 0.85f});
    EXPECT_EQ(row[2]->hits, std::vector<float>{2.f * 0.85f * 0.85f});
    EXPECT_NEAR(row[2]->hits[0], 1.445f, 1e-6);
    EXPECT_EQ(w.scatters(), 3u);
    // Running frames first makes the count meaningful: a bullet that had been marked for
    // destruction would be gone by now.
    w.frames();
    ASSERT_EQ(w.liveBullets(), 1u);
    EXPECT_FALSE(bullet->gameObject()->destroyPending());
    float y = bullet->gameObject()->position().y;
    w.runFor(0.2);
    EXPECT_GT(bullet->gameObject()->position().y, y);  // flies on
}

// What counts is the bullet's own height against the top edge, not the enemy's. A bullet 0.1 above
// the edge passes an enemy centred 0.3 below it, while one 0.1 below the edge hits an enemy
// centred 0.3 above.
TEST_F(Bullets, AboveTheTopOfTheScreenABulletPassesEnemies) {
    const float top = topEdge();
    ASSERT_GT(top, 15.f);
    // An enemy partly inside the screen, the bullet's own position above the edge.
    auto* straddling = makeEnemy(w.e, {0, top - 0.3f, 0});
    Bullet* high = fire({0, top + 0.1f, 0});
    w.e.dispatchTrigger(*high->gameObject(), *straddling->gameObject());
    EXPECT_TRUE(straddling->hits.empty());
    EXPECT_EQ(w.scatters(), 0u);
    // The passing bullet must also survive, so a contact above the edge does not use it up.
    EXPECT_FALSE(high->gameObject()->destroyPending());
    // Just inside the screen it hits, even an enemy whose centre is above the edge.
    auto* above = makeEnemy(w.e, {0, top + 0.3f, 0});
    Bullet* low = fire({0, top - 0.1f, 0});
    w.e.dispatchTrigger(*low->gameObject(), *above->gameObject());
    EXPECT_EQ(above->hits.size(), 1u);
}

// Every object here carries a component able to take hits, so only its tag can keep the bullet
// from hurting it. One bullet serves for all contacts, and the final checks show that none of them
// used it up, left a scatter or changed its damage.
TEST_F(Bullets, ContactsWithAnythingButEnemiesDoNothing) {
    Bullet* bullet = fire({0, 0, 0});
    for (const char* tag : {"bulletEnemy", "player", "bullet", "point", ""}) {
        GameObject* o = w.e.create(tag);
        o->tag = tag;
        o->addComponent<StandInEnemy>();  // would record a hit if one were dealt
        w.e.dispatchTrigger(*bullet->gameObject(), *o);
        EXPECT_TRUE(o->getComponent<StandInEnemy>()->hits.empty()) << tag;
    }
    w.e.dispatchTrigger(*bullet->gameObject(), *w.bubble->parent());
    EXPECT_EQ(w.scatters(), 0u);
    EXPECT_FALSE(bullet->gameObject()->destroyPending());
    EXPECT_EQ(bullet->Damage(), 1);
}

TEST_F(Bullets, TheTrailIsFoundOnAChildAndWhenSwitchedOff) {
    Template t = w.proto("withTrailChild", [&](GameObject* o) {
        o->addComponent<Bullet>();
        // The trail sits on a child of the template's object and is disabled, so a lookup limited
        // to the bullet's own object, or one that skips disabled components, would return null.
        GameObject* tail = w.e.createPrototype("tail", o);
        tail->addComponent<TrailRenderer>()->enabled = false;
    });
    GameObject* o = w.e.instantiate(t, {0, 0, 0}, Quat::identity());
    Bullet* b = o->getComponent<Bullet>();
    ASSERT_NE(b->Trail(), nullptr);
    // The name shows that the trail found belongs to the child and not to the bullet's own object.
    EXPECT_EQ(b->Trail()->gameObject()->name, "tail");
}
