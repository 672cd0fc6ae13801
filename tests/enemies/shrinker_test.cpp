// The shrinker: every hit shrinks its target size, the cube follows at its own
// pace, paused or not, and it dies at unit size with its reward.
#include <gtest/gtest.h>

#include "enemies/enemy_shrinker.h"
#include "field.h"

using namespace sky;

namespace {

// Checks how a shrinker loses size and dies, separating its target size, scale, from the visible
// size in localScale. A hit through loseLife() lowers the target at once, while the cube only
// catches up as frames run, so tests hit first and then step the engine. Death removes the object
// at the end of its frame, so it is observed through a Watch subscribed to OnDeath beforehand.
// Score, streak, sounds and stored cube count come from the shared field.
struct Shrinkers : ::testing::Test, sky::test::Field {
    int made = 0;
    // A shrinker of starting size `size`, made by the director and started.
    EnemyShrinker* shrinker(float size, Vec3 at = {0, 5, 0}) {
        // proto() returns whatever is found under the name, so each shrinker gets a numbered name
        // to be sure of its own size.
        Template t = proto("shrinker" + std::to_string(++made), [&](GameObject* o) {
            o->tag = "enemy";
            o->localScale = {size, size, size};
            o->addComponent<EnemyShrinker>()->scoreReward = 7;
            o->addComponent<BoxCollider>();
            auto* rb = o->addComponent<Rigidbody>();
            rb->useGravity = false;
            rb->freezePositionZ = true;
            o->addComponent<MeshRenderer>();
        });
        GameObject* g = spawner->createEnemy(at, t);
        auto* s = g->getComponent<EnemyShrinker>();
        frames(1);
        return s;
    }
    // Whether it has died; its object may already be gone, so it is asked through
    // what its death reported.
    struct Watch {
        Ref<EnemyShrinker> ref;
        int deaths = 0;
        float sizeAtDeath = 0;
    };
    // Held by pointer because the death handlers keep a reference to their Watch; growing a vector
    // of plain values would move them and leave those references dangling.
    std::vector<std::unique_ptr<Watch>> watches;
    Watch& watch(EnemyShrinker* s) {
        watches.push_back(std::make_unique<Watch>());
        Watch& w = *watches.back();
        w.ref = s;
        s->OnDeath.subscribe(nullptr, [&w, s] {
            ++w.deaths;
            // Read inside the event, while the object still exists; after the frame the raw
            // pointer must no longer be used.
            w.sizeAtDeath = s->gameObject()->localScale.x;
        });
        return w;
    }
};

}  // namespace

TEST_F(Shrinkers, EveryHitShrinksTheTargetByTheSameShareWhateverItsStrength) {
    for (float amount : {0.01f, 1.f, 250.f}) {
        SCOPED_TRACE(amount);
        EnemyShrinker* s = shrinker(3);
        EXPECT_EQ(s->scale, 3.f);
        int hpEvents = 0;
        s->OnHpChanged.subscribe(nullptr, [&] { ++hpEvents; });
        // The trace keeps the sounds of earlier rounds, so only the difference belongs to this
        // shrinker.
        int hitsBefore = hits();
        s->loseLife(amount);
        s->loseLife(amount);
        // Each hit takes a tenth of the current target, not of the starting size: 3, 2.7, 2.43.
        EXPECT_FLOAT_EQ(s->scale, 3 * 0.9f * 0.9f);
        EXPECT_EQ(s->Lives(), 5.f) << "lives untouched";
        EXPECT_EQ(hpEvents, 0);
        EXPECT_EQ(hits() - hitsBefore, 2);
        e.destroy(s->gameObject());
        frames(1);
    }
}

TEST_F(Shrinkers, TheCubeFollowsItsTargetAtItsShrinkSpeedNeverBelowItAndDiesAtUnitSize) {
    EnemyShrinker* s = shrinker(1.2f);
    Watch& w = watch(s);
    GameObject* o = s->gameObject();
    s->loseLife(1);
    EXPECT_FLOAT_EQ(s->scale, 1.08f);
    EXPECT_EQ(o->localScale.x, 1.2f) << "the visible cube follows in the physics ticks";
    // 5 x 0.02 a step: 1.1, then 1.0 would pass the target and stops at it.
    run(0.1);
    EXPECT_FLOAT_EQ(o->localScale.x, 1.08f);
    EXPECT_EQ(w.deaths, 0);
    int cubes = store.getInt("cubes");
    s->loseLife(1);  // target 0.972: the next step reaches 0.98 and that is the end
    run(0.03);
    EXPECT_EQ(w.deaths, 1);
    EXPECT_NEAR(w.sizeAtDeath, 0.98f, 1e-5);
    // Asked through the reference, which turns empty once the object is gone, and not through s.
    EXPECT_FALSE(w.ref.get()) << "removed at the end of its frame";
    EXPECT_EQ(explosions(), 1);
    EXPECT_EQ(store.getInt("cubes"), cubes + 1);
    EXPECT_EQ(player->Score(), 7);
}

TEST_F(Shrinkers, ThreeUnitsNeedElevenHits) {
    EnemyShrinker* s = shrinker(3);
    Watch& w = watch(s);
    for (int i = 0; i < 10; ++i) {
        s->loseLife(1);
        // Long enough for the cube to reach its target before the next hit. The largest step, 3 to
        // 2.7, takes three physics ticks of 0.1 each. Ten hits leave a target of about 1.046,
        // still above unit size; the eleventh brings it to about 0.941.
        run(0.5);
        ASSERT_EQ(w.deaths, 0) << "after " << i + 1 << " hits";
    }
    s->loseLife(1);
    run(0.5);
    EXPECT_EQ(w.deaths, 1) << "dies with the eleventh";
}

TEST_F(Shrinkers, ATemplateOfUnitSizeOrLessDiesInItsFirstPhysicsTick) {
    for (float size : {1.f, 0.6f}) {
        // Built without the shrinker() helper, which runs a frame before returning: the cube would
        // be dead before a Watch could be attached.
        GameObject* g = spawner->createEnemy({0, 5, 0}, proto("small" + std::to_string(size), [&](GameObject* o) {
            o->tag = "enemy";
            o->localScale = {size, size, size};
            o->addComponent<EnemyShrinker>()->scoreReward = 7;
        }));
        Watch& w = watch(g->getComponent<EnemyShrinker>());
        frames(1);
        EXPECT_EQ(w.deaths, 1) << size;
        EXPECT_EQ(w.sizeAtDeath, size) << "nothing to shrink";
        // One more frame, so that a second death would show in the explosion count and the score.
        frames(1);
    }
    EXPECT_EQ(explosions(), 2) << "each dies once";
    EXPECT_EQ(player->Score(), 14);
}

TEST_F(Shrinkers, AHitBeforeAPauseGoesOnShrinkingAndCanKillDuringIt) {
    EnemyShrinker* s = shrinker(1.5f);
    // A descent speed that would visibly move the cube in 0.3 s if the pause did not hold it.
    s->speed = 2;
    Watch& w = watch(s);
    Vec3 p = s->gameObject()->position();
    Vec3 diedAt;
    s->OnDeath.subscribe(nullptr, [&] { diedAt = s->gameObject()->position(); });
    // 1.5 * 0.9 four times over is about 0.984, below unit size, so no further hit is needed
    // during the pause.
    for (int i = 0; i < 4; ++i) s->loseLife(1);  // target 0.98
    gm->pauseGame();
    run(0.3);
    EXPECT_EQ(w.deaths, 1);
    EXPECT_EQ(diedAt, p) << "no descent while paused";
    EXPECT_EQ(explosions(), 1);
    EXPECT_EQ(player->Score(), 7);
}

TEST_F(Shrinkers, HitsAndTheDeathCountForTheStreakAsAnyEnemysDo) {
    Enemy* other = spawnEnemy({-3, 5, 0});
    EnemyShrinker* s = shrinker(1.1f, {3, 5, 0});
    player->Streak(4);
    // The first enemy hit leaves the streak alone; it takes a hit on a different one to break it.
    other->loseLife(1);
    EXPECT_EQ(player->Streak(), 4);
    s->loseLife(1);  // another enemy was the last one hit: the streak breaks
    EXPECT_EQ(player->Streak(), 0);
    EXPECT_EQ(attack->lastDamagedEnemy.get(), s);
    Watch& w = watch(s);
    // The target is 0.99, so a single tick of 0.1 brings the cube to unit size. Its death adds one
    // to the streak, which the hit above had set back to 0.
    run(0.03);       // 1.1 to 1.0: it dies, the last one damaged
    EXPECT_EQ(w.deaths, 1);
    EXPECT_EQ(player->Streak(), 1);
}

TEST_F(Shrinkers, ItTumblesFromItsStartAndIsFrozenByAPauseLikeACube) {
    EnemyShrinker* s = shrinker(3);
    auto* rb = s->gameObject()->getComponent<Rigidbody>();
    frames(3);
    EXPECT_GT(rb->angularVelocity().length(), 0.f) << "the push at its start";
    gm->pauseGame();
    EXPECT_EQ(rb->constraints(), physics::Freeze::All);
    gm->unPauseGame();
    // Unpausing brings back the template's own constraint, the frozen z position, and does not
    // simply release the body.
    EXPECT_EQ(rb->constraints(), physics::Freeze::PositionZ);
}
