#include <gtest/gtest.h>

#include "../enemies/field.h"

using namespace sky;
using sky::test::Field;

namespace {

struct Director : ::testing::Test, Field {
    // The director's live children that carry an enemy.
    std::vector<Enemy*> enemies() const {
        std::vector<Enemy*> out;
        for (auto& r : spawner->gameObject()->children())
            if (GameObject* g = r.get())
                if (!g->destroyPending())
                    if (auto* en = g->getComponent<Enemy>()) out.push_back(en);
        return out;
    }
    // Removes every enemy at once, as if all had left the field.
    void sweep() {
        for (Enemy* en : enemies()) e.destroy(en->gameObject());
        e.endOfFrame();
    }
    // Spawn times of the director's cubes, from the trace.
    std::vector<double> spawnTimes() const {
        std::vector<double> out;
        std::istringstream lines(trace.str());
        for (std::string l; std::getline(lines, l);)
            if (l.find("\"name\":\"enemy") != std::string::npos && l.find("\"spawn\"") != std::string::npos)
                out.push_back(std::stod(l.substr(5)));
        return out;
    }
    // One call of spawnWave as the countdown makes it, with a special wave it may
    // start taken back at once (its routine stopped, its counts undone): these tests
    // look at the regular waves only.
    void regularCall() {
        int gold = spawner->tillGold, boss = spawner->tillBoss;
        spawner->timeBetweenEnemies = spawner->TimeBetweenEnemies();
        spawner->spawnWave();
        if (spawner->Spawning()) return;
        spawner->stopAllRoutines();
        spawner->tillGold = gold;
        spawner->tillBoss = boss;
        spawner->Spawning(true);
    }
    // Drives spawnWave directly, as the countdown would, until n regular waves came.
    void regularWaves(int n) {
        spawner->Spawning(true);
        int target = spawner->wavesSpawned + n;
        for (int calls = 0; spawner->wavesSpawned < target && calls < 50 * n + 50; ++calls) regularCall();
        ASSERT_EQ(spawner->wavesSpawned, target);
    }
};

}  // namespace

TEST_F(Director, TheFirstWaveComesOneSecondAfterTheTouchAndThenEveryIntervalLessPerKill) {
    run(3);
    EXPECT_TRUE(spawnTimes().empty());  // nothing before spawning is switched on
    spawner->Spawning(true);
    double on = e.time();
    // Every expiry of the countdown resets it to the full interval of that moment;
    // every cube is killed as soon as it has started, so kills keep shrinking it.
    std::vector<std::pair<double, float>> expiries;
    int kills = 0;
    float last = spawner->timeBetweenEnemies;
    while (e.time() < on + 15) {
        frames(1);
        if (spawner->timeBetweenEnemies > last) expiries.push_back({e.time() - on, spawner->timeBetweenEnemies});
        last = spawner->timeBetweenEnemies;
        for (Enemy* en : enemies())
            if (en->started() && en->Lives() > 0) {
                en->loseLife(100);
                ++kills;
            }
    }
    ASSERT_GE(expiries.size(), 6u);
    EXPECT_NEAR(expiries[0].first, 1.0, 1 / 60.0 + 1e-6);
    EXPECT_FLOAT_EQ(expiries[0].second, 2.f);
    for (size_t i = 1; i < expiries.size(); ++i)
        EXPECT_NEAR(expiries[i].first - expiries[i - 1].first, expiries[i - 1].second, 1 / 60.0 + 1e-6) << i;
    EXPECT_GT(kills, 6);
    EXPECT_FLOAT_EQ(spawner->TimeBetweenEnemies(), 2.f - 0.035f * float(kills));
}

TEST_F(Director, WaveIntervalAndSpeedSettersIgnoreValuesOutsideTheirBounds) {
    struct Case {
        float interval, speed;
        float wantInterval, wantSpeed;
    };
    const Case cases[] = {
        {0.5f, 6.f, 2.f, 1.f},        // the bounds themselves are refused
        {0.5001f, 5.999f, 0.5001f, 5.999f},
        {-3.f, -3.f, 2.f, -3.f},      // speed has no lower bound
        {10.f, 100.f, 10.f, 1.f},
    };
    for (const Case& c : cases) {
        spawner->timeBetweenEnemiesMax = 2;
        spawner->enemySpeed = 1;
        spawner->TimeBetweenEnemies(c.interval);
        spawner->EnemySpeed(c.speed);
        EXPECT_EQ(spawner->TimeBetweenEnemies(), c.wantInterval) << c.interval;
        EXPECT_EQ(spawner->EnemySpeed(), c.wantSpeed) << c.speed;
    }
    // Reading the interval gives the full interval, not the running countdown.
    spawner->timeBetweenEnemiesMax = 2;
    spawner->Spawning(true);
    run(0.5);
    EXPECT_EQ(spawner->TimeBetweenEnemies(), 2.f);
    EXPECT_LT(spawner->timeBetweenEnemies, 2.f);
}

TEST_F(Director, EveryNinthRegularCubeIsGoldAndTheOrderIsLeftToRight) {
    std::string seq;
    spawner->Spawning(true);
    for (int w = 0; w < 400 && seq.size() < 100; ++w) {
        spawner->skips = 0;
        regularCall();
        std::vector<Enemy*> wave;
        for (Enemy* en : enemies())
            if (!en->started()) wave.push_back(en);
        // left to right by position, as they were created
        for (size_t i = 1; i < wave.size(); ++i)
            EXPECT_LT(wave[i - 1]->gameObject()->position().x + 1 - 1e-4f, wave[i]->gameObject()->position().x);
        for (Enemy* en : wave) seq += en->gold ? 'G' : '.';
        frames(1);
        sweep();
    }
    ASSERT_GT(seq.size(), 90u);
    for (size_t i = 0; i < seq.size(); ++i) EXPECT_EQ(seq[i], (i % 9 == 8) ? 'G' : '.') << i;
}

TEST_F(Director, WithOneCubeToGoATwoCubeWaveMakesTheRightOneGold) {
    spawner->Spawning(true);
    for (int tries = 0; tries < 100; ++tries) {
        spawner->tillGold = 1;
        spawner->skips = 0;
        regularCall();
        auto wave = enemies();
        if (wave.size() == 2) {
            EXPECT_FALSE(wave[0]->gold);
            EXPECT_TRUE(wave[1]->gold);
            EXPECT_LT(wave[0]->gameObject()->position().x, wave[1]->gameObject()->position().x);
            EXPECT_EQ(spawner->tillGold, spawner->tillGoldMax);
            return;
        }
        sweep();
    }
    FAIL() << "no two-cube wave in 100";
}

TEST_F(Director, AThreeCubeWaveIsFollowedByOneSilentExpiry) {
    spawner->Spawning(true);
    for (int tries = 0; tries < 400; ++tries) {
        spawner->skips = 0;
        regularCall();
        auto wave = enemies();
        if (wave.size() != 3) {
            sweep();
            continue;
        }
        // The three stand in their own bands, each at the spawn line.
        EXPECT_LE(wave[0]->gameObject()->position().x, -1.5f);
        EXPECT_GE(wave[1]->gameObject()->position().x, -0.5f);
        EXPECT_LE(wave[1]->gameObject()->position().x, 0.5f);
        EXPECT_GE(wave[2]->gameObject()->position().x, 1.5f);
        for (Enemy* en : wave) EXPECT_EQ(en->gameObject()->position().y, spawner->spawnY);
        sweep();  // the cubes go; only the director's counters are read from here on
        EXPECT_EQ(spawner->skips, 1);
        int waves = spawner->wavesSpawned, gold = spawner->tillGold, boss = spawner->tillBoss;
        // Through the countdown: the next expiry makes nothing and touches no counter.
        spawner->timeBetweenEnemies = 0.001f;
        frames(1);
        EXPECT_TRUE(enemies().empty());
        EXPECT_EQ(spawner->skips, 0);
        EXPECT_EQ(spawner->wavesSpawned, waves);
        EXPECT_EQ(spawner->tillGold, gold);
        EXPECT_EQ(spawner->tillBoss, boss);
        EXPECT_FLOAT_EQ(spawner->timeBetweenEnemies, spawner->timeBetweenEnemiesMax);  // a full gap again
        spawner->timeBetweenEnemies = 0.001f;
        frames(1);
        EXPECT_FALSE(enemies().empty());
        return;
    }
    FAIL() << "no three-cube wave in 400";
}

TEST_F(Director, EveryTenRegularWavesNewEnemiesGetOneMoreLife) {
    regularWaves(9);
    EXPECT_EQ(spawner->hpIncrease, 0);
    sweep();
    regularWaves(1);
    EXPECT_EQ(spawner->hpIncrease, 1);
    sweep();
    regularWaves(10);
    EXPECT_EQ(spawner->hpIncrease, 2);
    sweep();
    regularWaves(1);
    frames(1);
    for (Enemy* en : enemies()) {
        EXPECT_EQ(en->LivesMax(), 5.f + 2);
        EXPECT_EQ(en->Lives(), 7.f);  // the raised maximum is what it starts with
        EXPECT_EQ(en->Speed(), spawner->enemySpeed);
    }
    // A special-wave enemy gets the same extra lives.
    GameObject* g = spawner->createEnemy({0, 10, 0}, goldT);
    EXPECT_EQ(g->getComponent<Enemy>()->LivesMax(), 7.f);
    EXPECT_EQ(g->parent(), spawner->gameObject());
}

TEST_F(Director, ShieldsComeFromThe22ndRegularWaveOnAtTheirOddsAndNeverOnGold) {
    regularWaves(21);
    for (Enemy* en : enemies()) EXPECT_EQ(en->Shield(), 0.f);  // waves 1 to 21: never
    sweep();
    int plain = 0, shielded = 0, gold = 0, goldShielded = 0;
    while (plain < 3000) {
        regularWaves(1);
        for (Enemy* en : enemies()) {
            if (en->gold) {
                ++gold;
                goldShielded += en->Shield() > 0;
                continue;
            }
            ++plain;
            if (en->Shield() > 0) {
                ++shielded;
                EXPECT_EQ(en->Shield(), 5.f);
                EXPECT_TRUE(en->shieldGO.get());
            }
        }
        sweep();
    }
    // 0.34 expected; with 3000 cubes the standard deviation is about 0.009.
    EXPECT_NEAR(double(shielded) / plain, 0.34, 0.03);
    EXPECT_GT(gold, 300);
    EXPECT_EQ(goldShielded, 0);
}

TEST_F(Director, AHeldEnemyFreezesTheCountdownUntilItGoesOrIsReleased) {
    spawner->Spawning(true);
    GameObject* shooter = spawner->createEnemy({0, 10, 0}, enemyT);
    spawner->holdSpawning.push_back(shooter->ref());
    spawner->timeBetweenEnemies = 0.5f;
    run(3);
    EXPECT_EQ(spawner->wavesSpawned, 0);
    EXPECT_FLOAT_EQ(spawner->timeBetweenEnemies, 0.5f);  // stood still
    spawner->removeWaveHold(shooter);
    spawner->removeWaveHold(shooter);  // not there any more: nothing happens
    EXPECT_TRUE(spawner->holdSpawning.empty());
    run(0.45);
    EXPECT_EQ(spawner->wavesSpawned, 0);
    run(0.1);
    EXPECT_EQ(spawner->wavesSpawned, 1);  // carried on where it stood

    // A destroyed hold is dropped by the frame tick.
    spawner->holdSpawning.push_back(shooter->ref());
    spawner->timeBetweenEnemies = 0.5f;
    spawner->skips = 0;
    e.destroy(shooter);
    run(0.6);
    EXPECT_TRUE(spawner->holdSpawning.empty());
    EXPECT_EQ(spawner->wavesSpawned, 2);
}

TEST_F(Director, NothingRunsWhileThePauseOrTheGameOverLasts) {
    spawner->Spawning(true);
    gm->pauseGame();
    run(5);
    EXPECT_EQ(spawner->wavesSpawned, 0);
    gm->unPauseGame();
    gm->GameOver(true);
    run(5);
    EXPECT_EQ(spawner->wavesSpawned, 0);
    gm->GameOver(false);
    run(1.05);
    EXPECT_EQ(spawner->wavesSpawned, 1);
}

TEST_F(Director, ClearingForAReviveKeepsBossesHeldAndRemovesEverythingElseWithoutDeaths) {
    regularWaves(25);  // some cubes with shield visuals among them
    auto before = enemies();
    ASSERT_GT(before.size(), 20u);
    Enemy* boss = before[3];
    boss->trackHp = true;
    int deaths = 0;
    for (Enemy* en : before) en->OnDeath.subscribe(nullptr, [&deaths] { ++deaths; });
    GameObject* stranger = e.create("not an enemy", spawner->gameObject());
    GameObject* elsewhere = spawner->createEnemy({0, 0, 0}, enemyT);
    elsewhere->setParent(nullptr);  // not below the director: not found
    spawner->holdSpawning.push_back(before[0]->gameObject()->ref());
    int cleared = gui->hpBarsCleared;

    spawner->clearEnemies();
    EXPECT_EQ(gui->hpBarsCleared, cleared + 1);
    ASSERT_EQ(spawner->holdSpawning.size(), 1u);
    EXPECT_EQ(spawner->holdSpawning[0], boss->gameObject()->ref());
    for (Enemy* en : before)
        EXPECT_EQ(en->gameObject()->destroyPending(), en != boss);
    EXPECT_FALSE(stranger->destroyPending());
    EXPECT_FALSE(elsewhere->destroyPending());
    frames(1);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(player->Score(), 0);
    EXPECT_EQ(e.findAll<EnemyDead>().size(), 0u);
    EXPECT_EQ(e.findAll<EnemyShield>().size() > 0, boss->Shield() > 0);  // the parts went with their cubes
    // The boss goes on holding back the waves.
    int waves = spawner->wavesSpawned;
    run(5);
    EXPECT_EQ(spawner->wavesSpawned, waves);
}

TEST_F(Director, SpecialWavesFollowTheirScheduleAndHoldTheWavesForTheirLeadIn) {
    spawner->Spawning(true);
    // Before the sixth regular wave nothing special can come.
    for (int i = 0; i < 5; ++i) {
        spawner->skips = 0;
        spawner->spawnWave();
        EXPECT_TRUE(spawner->Spawning());
        EXPECT_EQ(spawner->wavesSpawned, i + 1);
    }
    sweep();
    // From then on, the shrinker at 10 %: such a call switches the waves off, counts
    // toward gold and boss, and leaves wavesSpawned alone.
    int specials = 0;
    for (int calls = 0; calls < 300; ++calls) {
        spawner->skips = 0;
        spawner->wavesSpawned = 5;
        int gold = spawner->tillGold, boss = spawner->tillBoss;
        spawner->spawnWave();
        sweep();
        if (spawner->Spawning()) continue;
        ++specials;
        EXPECT_EQ(spawner->wavesSpawned, 5);
        EXPECT_EQ(spawner->tillGold, gold - 1);
        EXPECT_EQ(spawner->tillBoss, boss - 1);
        EXPECT_TRUE(spawner->holdSpawning.empty());
        if (specials == 1) {
            // The lead-in is one full interval, during which the countdown stands still.
            float left = spawner->timeBetweenEnemies;
            run(left - 0.05);
            EXPECT_FALSE(spawner->Spawning());
            EXPECT_EQ(spawner->timeBetweenEnemies, left);
            spawner->spawnWave();  // a call now does nothing: two special waves never overlap
            EXPECT_EQ(spawner->tillGold, gold - 1);
            run(0.1);
            EXPECT_TRUE(spawner->Spawning());
        } else {
            spawner->Spawning(true);
        }
    }
    EXPECT_NEAR(specials, 30, 15);
    spawner->wavesSpawned = 9;
    // While the next cube is to be gold, every call is a regular wave.
    spawner->tillGold = 0;
    spawner->skips = 0;
    spawner->spawnWave();
    EXPECT_TRUE(spawner->Spawning());
    EXPECT_EQ(spawner->wavesSpawned, 10);
    EXPECT_GT(specials, 0);
}

// One call at a time, told apart by what it changes: a special wave switches the
// waves off and counts one toward gold and boss, a boss wave switches them off and
// counts nothing, a regular wave adds to the waves so far. Each roll is tried in
// turn and passes at 1 - its threshold.
TEST_F(Director, SpecialAndBossWavesComeAtTheirOddsForTheWavesSoFar) {
    const double shrinker = 0.1, dashers = 0.1, shooters = 1 - 0.8 * 0.8 * 0.8;
    const double early = 1 - (1 - shrinker) * (1 - dashers);             // 10 to 14
    const double mid = 1 - (1 - shrinker) * (1 - dashers) * (1 - shooters);  // 15 to 19
    const double late = 1 - (1 - dashers) * (1 - shooters);             // 20 on: no shrinker
    const double boss = 1 - 0.9 * 0.9 * 0.9;
    struct Case {
        int waves, tillBoss, tillGold;
        double special, boss;
    };
    const Case cases[] = {
        {4, 0, 3, 0, 0},  // nothing special before the sixth regular wave
        {5, 0, 3, shrinker, 0},
        {9, 0, 3, shrinker, 0},
        {10, 0, 3, early, 0},
        {14, 0, 3, early, 0},  // a boss is due but too early
        {15, 1, 3, mid, 0},    // not yet due
        {15, 0, 3, mid, (1 - mid) * boss},
        {19, -4, 3, mid, (1 - mid) * boss},
        {20, 1, 3, late, 0},
        {20, 0, 3, late, (1 - late) * boss},  // 12.488 %, regular 33.592 %
        {40, -9, 0, 0, 0},  // the next cube is gold: a regular wave whatever is due
    };
    // One collider that stays, so the physics world is not rebuilt after every sweep.
    e.create("floor")->addComponent<BoxCollider>();
    const int n = 3000;
    for (const Case& c : cases) {
        int specials = 0, bosses = 0, regular = 0;
        for (int i = 0; i < n; ++i) {
            spawner->Spawning(true);
            spawner->skips = 0;
            spawner->wavesSpawned = c.waves;
            spawner->tillBoss = c.tillBoss;
            spawner->tillGold = c.tillGold;
            spawner->spawnWave();
            const bool off = !spawner->Spawning();
            const int gold = c.tillGold - spawner->tillGold, bossStep = c.tillBoss - spawner->tillBoss;
            if (off && gold == 1 && bossStep == 1 && spawner->wavesSpawned == c.waves) ++specials;
            else if (off && gold == 0 && bossStep == 0 && spawner->wavesSpawned == c.waves) ++bosses;
            else if (!off && spawner->wavesSpawned == c.waves + 1) ++regular;
            else ADD_FAILURE() << "a call that is none of the three at " << c.waves;
            spawner->stopAllRoutines();
            sweep();
        }
        // With 3000 calls the standard deviation of a share is at most 0.009.
        EXPECT_NEAR(double(specials) / n, c.special, 0.035) << c.waves << " " << c.tillBoss;
        EXPECT_NEAR(double(bosses) / n, c.boss, 0.035) << c.waves << " " << c.tillBoss;
        if (c.special == 0) {
            EXPECT_EQ(specials, 0) << c.waves;
        }
        if (c.boss == 0) {
            EXPECT_EQ(bosses, 0) << c.waves << " " << c.tillBoss;
        }
        EXPECT_EQ(specials + bosses + regular, n);
    }
}
