/*
 * Puts enemies through hits, deaths, braking and pauses and checks the effects on the game around
 * them. A hit goes to the shield while that is above zero and otherwise to the lives; a lethal one
 * sets off score, faster waves, debris, explosion and the stored record in a fixed order. Pauses
 * reach an enemy through the GameManager's events, so several tests turn on when it subscribed and
 * what its body was frozen to before. Destroyed enemies stay readable until the next frame, and
 * the tests use that to inspect them.
 */
#include <gtest/gtest.h>

#include "field.h"

using namespace sky;
using sky::test::Field;

namespace {

struct Enemies : ::testing::Test, Field {};

// Counts an enemy's events.
struct Watcher {
    int deaths = 0, hpChanges = 0, shieldChanges = 0;
    // The handlers keep the Watcher's address, so it must stay in place for as long as the enemy
    // can raise events.
    void attach(Enemy* en) {
        en->OnDeath.subscribe(nullptr, [this] { ++deaths; });
        en->OnHpChanged.subscribe(nullptr, [this] { ++hpChanges; });
        en->OnShieldChanged.subscribe(nullptr, [this] { ++shieldChanges; });
    }
};

// Null when the enemy has no shield object or that object lacks an EnemyShield.
EnemyShield* shieldVisual(Enemy* en) {
    GameObject* s = en->shieldGO.get();
    return s ? s->getComponent<EnemyShield>() : nullptr;
}

}  // namespace

TEST_F(Enemies, ShieldTakesTheWholeHitAndNothingCarriesOverToTheLives) {
    Enemy* en = spawner->createEnemy({0, 5, 0}, enemyT)->getComponent<Enemy>();
    en->setShield(5);
    frames(1);
    Watcher w;
    // Attached after the shield is set and the first frame has run, so the counts cover the hits
    // alone.
    w.attach(en);
    ASSERT_NE(shieldVisual(en), nullptr);
    EXPECT_EQ(en->shieldGO->parent(), en->gameObject());  // follows the cube, goes with it
    EXPECT_EQ(en->ShieldMax(), 5.f);

    en->loseLife(8);
    // 5 - 8 is kept as -3, not cut to 0, and the 3 left over don't touch the lives.
    EXPECT_EQ(en->Shield(), -3.f);
    EXPECT_EQ(en->Lives(), 5.f);
    EXPECT_EQ(w.shieldChanges, 1);
    EXPECT_EQ(w.hpChanges, 0);
    EXPECT_EQ(hits(), 0);
    EnemyShield* vis = shieldVisual(en);
    EXPECT_EQ(vis->fadeDir, -1);  // pulsed
    EXPECT_TRUE(vis->Dead());
    auto* anim = en->gameObject()->getComponent<Animator>();
    // A hit on the shield plays the damaged animation although it makes no hit sound.
    EXPECT_EQ(anim->triggerHistory(), std::vector<std::string>{"damaged"});

    // The shield is below zero now, so this hit goes past it: lives fall from 5 to 4 and the
    // shield stays at -3.
    en->loseLife(1);
    EXPECT_EQ(en->Lives(), 4.f);
    EXPECT_EQ(en->Shield(), -3.f);
    EXPECT_EQ(w.shieldChanges, 1);
    EXPECT_EQ(w.hpChanges, 1);
    EXPECT_EQ(hits(), 1);
}

TEST_F(Enemies, AHitEqualToTheShieldUsesItUpAndTheNextGoesToTheLives) {
    Enemy* en = spawner->createEnemy({0, 5, 0}, enemyT)->getComponent<Enemy>();
    en->setShield(5);
    frames(1);
    en->loseLife(2);
    // 5 - 2 leaves 3, so the shield still stands. The next hit takes it to exactly 0, which
    // already counts as dead.
    EXPECT_FALSE(shieldVisual(en)->Dead());
    en->loseLife(3);
    EXPECT_EQ(en->Shield(), 0.f);
    EXPECT_TRUE(shieldVisual(en)->Dead());
    EXPECT_EQ(en->Lives(), 5.f);
    en->loseLife(2);
    EXPECT_EQ(en->Lives(), 3.f);
    EXPECT_EQ(en->Shield(), 0.f);  // never regrows
}

TEST_F(Enemies, TheLethalHitRunsTheWholeDeathBeforeTheHealthEventAndTheHitSound) {
    store.setInt("cubes", 4);
    spawner->timeBetweenEnemiesMax = 1.5f;
    spawner->enemySpeed = 2;
    Enemy* en = spawnEnemy({1, 4, 0});
    en->trackHp = true;
    en->scoreReward = 3;
    gui->setHpBarActive(true);
    // Each handler writes down the state it sees when called, so comparing the strings pins both
    // the order of the events and what was done before each.
    std::vector<std::string> order;
    en->OnDeath.subscribe(nullptr, [&] {
        // score, quicker waves and debris came first; the explosion and the record follow
        order.push_back("death score=" + std::to_string(player->Score()) +
                        " explosions=" + std::to_string(explosions()) +
                        " cubes=" + std::to_string(store.getInt("cubes")) +
                        " debris=" + std::to_string(e.findAll<EnemyDead>().size()));
    });
    // By now the explosion has played, cubes has gone from 4 to 5, the bar is hidden and the
    // object awaits destruction. The hit sound is still to come.
    en->OnHpChanged.subscribe(nullptr, [&] {
        order.push_back("hp explosions=" + std::to_string(explosions()) +
                        " hits=" + std::to_string(hits()) +
                        " cubes=" + std::to_string(store.getInt("cubes")) +
                        " bar=" + (gui->bossBarShown ? "shown" : "hidden") +
                        " pending=" + (en->gameObject()->destroyPending() ? "yes" : "no"));
    });
    en->loseLife(5);  // exactly to 0: that kills
    EXPECT_EQ(order, (std::vector<std::string>{"death score=3 explosions=0 cubes=4 debris=1",
                                               "hp explosions=1 hits=0 cubes=5 bar=hidden pending=yes"}));
    EXPECT_EQ(hits(), 1);
    EXPECT_EQ(gui->bossFill, 0.f);  // set on the hidden bar, after the death
    // One death takes 0.035 off the wave interval and adds 0.035 to the speed: 1.5 becomes 1.465
    // and 2 becomes 2.035.
    EXPECT_FLOAT_EQ(spawner->TimeBetweenEnemies(), 1.5f - 0.035f);
    EXPECT_FLOAT_EQ(spawner->EnemySpeed(), 2.035f);
    // The debris stands where the cube was and wears its colour.
    EnemyDead* debris = e.findAll<EnemyDead>().front();
    EXPECT_EQ(debris->gameObject()->position(), (Vec3{1, 4, 0}));
    for (auto& r : debris->renderers)
        EXPECT_EQ(r->material.color, en->gameObject()->getComponent<MeshRenderer>()->material.color);
    // The dead enemy's material is read above, before this frame removes it.
    frames(1);
    EXPECT_EQ(e.findAll<Enemy>().size(), 0u);
}

TEST_F(Enemies, ASecondHitInTheSameFrameAfterTheLethalOneIsIgnored) {
    Enemy* en = spawnEnemy();
    Watcher w;
    w.attach(en);
    // Leaves 0.5 lives, so the next hit ends at -0.5. The third must change nothing, which is why
    // two health events and two hit sounds are expected from three calls.
    en->loseLife(4.5f);
    en->loseLife(1);  // lethal
    en->loseLife(1);  // a second bullet of the same volley
    EXPECT_EQ(w.deaths, 1);
    EXPECT_EQ(w.hpChanges, 2);
    EXPECT_EQ(player->Score(), 1);
    EXPECT_EQ(store.getInt("cubes"), 1);
    EXPECT_EQ(explosions(), 1);
    EXPECT_EQ(hits(), 2);
    EXPECT_EQ(e.findAll<EnemyDead>().size(), 1u);
    EXPECT_LT(en->Lives(), 0.f);  // fractional damage may end below zero
}

TEST_F(Enemies, DeathsNeverPushTheWaveIntervalOrSpeedPastTheirBounds) {
    // One step from each bound: 0.52 - 0.035 is 0.485 and 5.98 + 0.035 is 6.015. Such a step is
    // dropped whole, so the old value stays and is not moved to the bound.
    spawner->timeBetweenEnemiesMax = 0.52f;
    spawner->enemySpeed = 5.98f;
    spawnEnemy()->loseLife(100);
    EXPECT_EQ(spawner->TimeBetweenEnemies(), 0.52f);  // 0.485 is ignored
    EXPECT_EQ(spawner->EnemySpeed(), 5.98f);          // 6.015 is ignored
}

TEST_F(Enemies, HitsAndDeathsReachTheWeaponsStreak) {
    Enemy* a = spawnEnemy({-2, 5, 0});
    Enemy* b = spawnEnemy({2, 5, 0});
    a->loseLife(1);
    a->loseLife(10);  // killed by its second hit: counts
    EXPECT_EQ(player->Streak(), 1);
    // Needs the streak of 1 from the first enemy, or a reset to 0 would not show.
    b->loseLife(10);  // killed by its first hit: the streak starts again
    EXPECT_EQ(player->Streak(), 0);
}

TEST_F(Enemies, ABossBrakesToAHaltAfterThreeTimesItsSpeedAndHoldsItsPlace) {
    Enemy* boss = spawnEnemy({0, 10, 0});
    boss->boss = true;
    boss->Speed(2);
    float startY = boss->gameObject()->position().y;
    int ticks = 0;
    // Some pauses on the way: neither moving nor braking counts then.
    while (boss->Speed() > 0 && ticks < 1000) {
        // The 30 paused frames are left out of ticks. If braking went on during them, the boss
        // would halt too early for the time check below.
        if (ticks == 100) gm->pauseGame();
        if (ticks == 100) {
            float y = boss->gameObject()->position().y;
            frames(30, Engine::kFixedStep);
            EXPECT_EQ(boss->gameObject()->position().y, y);
            gm->unPauseGame();
        }
        frames(1, Engine::kFixedStep);
        ++ticks;
    }
    // The speed falls evenly by 1/3 a second, so from 2 it takes 6 seconds. The average speed is
    // 1, which gives the 6 units of 1.5 * 2 * 2.
    EXPECT_NEAR(ticks * Engine::kFixedStep, 3 * 2.f, 0.03f);
    EXPECT_NEAR(startY - boss->gameObject()->position().y, 1.5f * 2 * 2, 0.05f);
    auto* rb = boss->gameObject()->getComponent<Rigidbody>();
    // Once halted, the body has all its position axes frozen, so the 100 further steps can't move
    // it.
    EXPECT_EQ(rb->constraints(), physics::Freeze::Position);
    float y = boss->gameObject()->position().y;
    frames(100, Engine::kFixedStep);
    EXPECT_EQ(boss->gameObject()->position().y, y);
    EXPECT_EQ(boss->Speed(), 0.f);
}

TEST_F(Enemies, PauseFreezesTheBodyAndUnpauseGivesBackWhatItHad) {
    Enemy* en = spawnEnemy({0, 8, 0});
    en->Speed(3);
    auto* rb = en->gameObject()->getComponent<Rigidbody>();
    // Gives the body a freeze beyond the usual PositionZ, so an unpause that restored a fixed
    // value instead of the saved one would fail.
    rb->freezeRotationZ = true;
    physics::Freeze before = rb->constraints();
    ASSERT_EQ(before, physics::Freeze::PositionZ | physics::Freeze::RotationZ);
    gm->pauseGame();
    EXPECT_EQ(rb->constraints(), physics::Freeze::All);
    Vec3 p = en->gameObject()->position();
    run(1);
    EXPECT_EQ(en->gameObject()->position(), p);  // no descent while paused
    gm->unPauseGame();
    EXPECT_EQ(rb->constraints(), before);
    run(0.5);
    // Half a second at speed 3 is about 1.5 units, so 1 allows for the ticks.
    EXPECT_LT(en->gameObject()->position().y, p.y - 1.f);

    // pausing twice raises the event twice; the unpause still gives back the original
    gm->pauseGame();
    // At this second event the body is already frozen in full. Saving its constraints again would
    // overwrite the original, and the unpause would leave it frozen.
    gm->pauseGame(false);
    gm->unPauseGame();
    EXPECT_EQ(rb->constraints(), before);
}

TEST_F(Enemies, AnEnemyStartedDuringAPauseIsNotFrozenAndUnpausesToNothingFrozen) {
    gm->pauseGame();
    // The pause event was raised before this enemy subscribed, so it has nothing saved when the
    // unpause comes.
    Enemy* en = spawnEnemy();
    auto* rb = en->gameObject()->getComponent<Rigidbody>();
    EXPECT_EQ(rb->constraints(), physics::Freeze::PositionZ);  // missed the pause
    gm->unPauseGame();
    EXPECT_EQ(rb->constraints(), physics::Freeze::None);  // the initial saved constraints
}

TEST_F(Enemies, AnEnemyWithoutBodyOrAnimatorStillStopsWhilePausedAndTakesHits) {
    GameObject* bare = e.createPrototype("bare");
    bare->tag = "enemy";
    // Enemy is the only component added, so there is no body to freeze, no animator to trigger and
    // no mesh to take a colour from.
    bare->addComponent<Enemy>()->speed = 2;
    e.addTemplate({bare->ref(), "bare"});
    Template t = e.findTemplate("bare");
    Enemy* en = spawnEnemy({0, 5, 0}, &t);
    gm->pauseGame();
    // Without a body the pause can't work through constraints; the enemy's own movement has to
    // stop.
    float y = en->gameObject()->position().y;
    run(0.5);
    EXPECT_EQ(en->gameObject()->position().y, y);
    gm->unPauseGame();
    en->loseLife(1);
    EXPECT_EQ(en->Lives(), 4.f);
    // 5 - 1 - 4 is exactly 0, which kills.
    en->loseLife(4);  // no mesh: the debris gets the default look
    EXPECT_TRUE(en->gameObject()->destroyPending());
}

TEST_F(Enemies, DestroyedEnemiesLeaveTheirPauseHandlersHarmless) {
    for (int i = 0; i < 5; ++i) spawnEnemy({float(i), 5, 0})->loseLife(100);
    frames(1);
    Enemy* live = spawnEnemy();
    gm->pauseGame();
    gm->unPauseGame();
    EXPECT_EQ(live->gameObject()->getComponent<Rigidbody>()->constraints(), physics::Freeze::PositionZ);
    // Five dead enemies and one live one had subscribed; after the pause was raised only the live
    // one's entry is left.
    EXPECT_EQ(gm->OnGamePaused.subscriberCount(), 1u);  // stale entries were dropped
}

TEST_F(Enemies, AGameWithoutPausesDoesNotKeepEveryEnemyThatEverSubscribed) {
    // No pause is raised in these 500 rounds, so dead entries have to be dropped without the
    // event's help. The limit of 40 lets some linger but not pile up with each kill.
    for (int i = 0; i < 500; ++i) {
        spawnEnemy({0, 5, 0})->loseLife(100);
        frames(1);
    }
    Enemy* live = spawnEnemy();
    EXPECT_LT(gm->OnGamePaused.subscriberCount(), 40u);
    EXPECT_LT(gm->OnGameUnPaused.subscriberCount(), 40u);
    gm->pauseGame();  // the live one is still reached
    EXPECT_EQ(live->gameObject()->getComponent<Rigidbody>()->constraints(), physics::Freeze::All);
}
