// The scripted special waves in the shipped game: their lead-in, counts, places,
// spacing, holds, bars and late shields, and the boss waves' bar and "BOSS!".
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "../support/shipped_game.h"
#include "enemies/enemy.h"
#include "enemies/enemy_shooter_sideways.h"
#include "game/game_manager.h"
#include "hud/gui_script.h"
#include "hud/hp_bar.h"
#include "hud/notifications.h"
#include "platform/ui/ui_text.h"
#include "player/player.h"
#include "waves/enemy_spawner.h"

using namespace sky;

namespace {

constexpr double kFrame = 1.0 / 60;

struct Placement {
    Enemy* enemy;
    ObjRef object;
    std::string name;
    double at;  // game time of the frame it was first seen after
    Vec3 pos;   // where it stood then
    bool held;  // in the director's holds then
    std::pair<int, int> bars;  // its health and shield bars then
};

struct Special : ::testing::Test {
    test::ShippedGame g;
    std::ostringstream trace;
    EnemySpawner* w = nullptr;
    GUIscript* gui = nullptr;
    std::vector<Placement> placed;
    std::set<uint64_t> seen;

    void SetUp() override {
        g.e.trace().setSink(&trace);
        w = GameManager::instance->Spawner().get();
        gui = GUIscript::instance.get();
        ASSERT_TRUE(w && gui);
        // The ship stays in play however much comes at it.
        Player::instance->invincible = true;
    }
    void frame() {
        g.e.frame(float(kFrame));
        for (const ObjRef& r : w->gameObject()->children()) {
            GameObject* o = r.get();
            if (!o || o->destroyPending() || !seen.insert(o->id()).second) continue;
            if (Enemy* en = o->getComponent<Enemy>())
                placed.push_back({en, o->ref(), o->name, g.e.time(), o->position(), held(en), barsOf(en)});
        }
    }
    void run(double seconds) {
        double until = g.e.time() + seconds;
        while (g.e.time() < until - 1e-9) frame();
    }
    // Starts the wave as the countdown does: it runs out in the next frame, is reset
    // to the full interval, and spawnWave starts the wave. Returns that frame's time.
    double start(const std::string& name) {
        w->forcedWave = name;
        w->Spawning(true);
        w->timeBetweenEnemies = 1e-4f;
        frame();
        EXPECT_FALSE(w->Spawning()) << name << " did not start";
        return g.e.time();
    }
    // Runs until the waves are switched on again; the time it took.
    double untilSpawningOn(double from, double limit = 60) {
        while (!w->Spawning() && g.e.time() < from + limit) frame();
        return g.e.time() - from;
    }
    void clearField() {
        for (const ObjRef& r : w->gameObject()->children())
            if (GameObject* o = r.get()) g.e.destroy(o);
        frame();
    }
    bool held(const Enemy* e) const {
        return std::find(w->holdSpawning.begin(), w->holdSpawning.end(), e->gameObject()->ref()) != w->holdSpawning.end();
    }
    // The floating bars that follow an enemy: {health bars, shield bars}.
    std::pair<int, int> barsOf(const Enemy* e) const {
        int health = 0, shield = 0;
        for (hpBar* b : gui->liveHpBars())
            if (b->target.get() == e) (b->trackShield ? shield : health) += 1;
        return {health, shield};
    }
    int notificationsShown() const {
        int n = 0;
        std::string s = trace.str();
        const std::string needle = R"("name":"notifications","trigger":"show")";
        for (size_t at = s.find(needle); at != std::string::npos; at = s.find(needle, at + 1)) ++n;
        return n;
    }
};

}  // namespace

TEST_F(Special, ADasherWaveIsItsLeadInAndHalfASecondPerDasherWithNothingElseComing) {
    std::set<int> counts;
    for (uint64_t seed : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(seed);
        g.e.seed(seed);
        placed.clear();
        ASSERT_FLOAT_EQ(w->TimeBetweenEnemies(), 2.f);
        int waves = w->wavesSpawned, bars = gui->hpBarsMade;
        double t0 = start("dashers");
        double took = untilSpawningOn(t0);
        ASSERT_FALSE(placed.empty());
        int n = int(placed.size());
        counts.insert(n);
        EXPECT_GE(n, 15);
        EXPECT_LE(n, 19);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(placed[size_t(i)].name, "enemyDasher") << i;  // nothing else comes meanwhile
            EXPECT_NEAR(placed[size_t(i)].at - t0, 2 + 0.5 * i, kFrame + 1e-6) << i;
            EXPECT_GE(placed[size_t(i)].pos.x, -w->maxX);
            EXPECT_LE(placed[size_t(i)].pos.x, w->maxX);
        }
        // The lead-in of one interval, then half a second after each dasher.
        EXPECT_NEAR(took, 2 + 0.5 * n, kFrame + 1e-6);
        EXPECT_GE(took, 9.5 - kFrame);
        EXPECT_LE(took, 11.5 + kFrame);
        EXPECT_EQ(gui->hpBarsMade - bars, n);  // a health bar each
        EXPECT_TRUE(w->holdSpawning.empty());  // dashers hold nothing back
        EXPECT_EQ(w->wavesSpawned, waves);
        // The regular countdown begins again from the full interval.
        EXPECT_FLOAT_EQ(w->timeBetweenEnemies, w->TimeBetweenEnemies());
        w->Spawning(false);
        clearField();
    }
    EXPECT_GT(counts.size(), 1u);
}

TEST_F(Special, AShooters2WaveOfSevenTakes28SecondsAndItsShootersHoldTheNextWave) {
    for (uint64_t seed = 1; seed < 60; ++seed) {
        g.e.seed(seed);
        placed.clear();
        double t0 = start("shooters2");
        double took = untilSpawningOn(t0);
        if (placed.size() != 7) {
            ASSERT_GE(placed.size(), 4u);
            ASSERT_LE(placed.size(), 7u);
            w->Spawning(false);
            clearField();
            continue;
        }
        SCOPED_TRACE(seed);
        const std::set<std::string> kinds = {"enemyShooter", "enemyShooterTripleSimple", "enemyShooterCross"};
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_TRUE(kinds.count(placed[i].name)) << placed[i].name;
            EXPECT_NEAR(placed[i].at - t0, 2 + 4.0 * double(i), kFrame + 1e-6) << i;
            EXPECT_NEAR(placed[i].pos.y, w->spawnY, 0.1f);
            EXPECT_TRUE(placed[i].held) << i;
            EXPECT_EQ(placed[i].bars, std::make_pair(1, 0)) << i;
        }
        // 28 s after the lead-in: four after each of the seven.
        EXPECT_NEAR(took - 2, 28, kFrame + 1e-6);
        // The shooters still held hold the countdown where it stands.
        std::vector<Enemy*> left;
        for (const Placement& p : placed)
            if (GameObject* o = p.object.get(); o && !o->destroyPending() && held(p.enemy)) left.push_back(p.enemy);
        ASSERT_FALSE(left.empty());
        const int waves = w->wavesSpawned;
        const float countdown = w->timeBetweenEnemies;
        run(3);
        EXPECT_EQ(w->timeBetweenEnemies, countdown);
        EXPECT_EQ(w->wavesSpawned, waves);
        // The last of them gone, the next wave comes one full interval later.
        for (Enemy* en : left) g.e.destroy(en->gameObject());
        frame();
        run(countdown - 2 * kFrame);
        EXPECT_EQ(w->wavesSpawned, waves);
        run(3 * kFrame);
        EXPECT_EQ(w->wavesSpawned, waves + 1);
        return;
    }
    FAIL() << "no wave of seven shooters in 59 seeds";
}

TEST_F(Special, TheSidewaysShootersStandOutsideTheBandOnAlternatingSidesMovingInwards) {
    std::set<float> firstSides;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        g.e.seed(seed);
        placed.clear();
        double t0 = start("sideways");
        EXPECT_NEAR(untilSpawningOn(t0), 2, kFrame + 1e-6);
        ASSERT_EQ(placed.size(), 3u);
        firstSides.insert(placed[0].pos.x > 0 ? 1.f : -1.f);
        for (size_t i = 0; i < 3; ++i) {
            const Placement& p = placed[i];
            EXPECT_EQ(p.name, "enemyShooterSideways");
            // Nine from the middle with the default band; one frame of motion at most.
            EXPECT_NEAR(std::fabs(p.pos.x), w->maxX + 3, 0.1f) << i;
            EXPECT_NEAR(p.pos.y, w->spawnY - 3 - 2 * float(i), 1e-4f) << i;
            if (i > 0) {
                EXPECT_NE(p.pos.x > 0, placed[i - 1].pos.x > 0) << "two on one side";
            }
            auto* s = p.enemy->gameObject()->getComponent<EnemyShooterSideways>();
            ASSERT_TRUE(s);
            EXPECT_EQ(s->RightToLeft(), p.pos.x > 0) << i;
            EXPECT_TRUE(held(p.enemy));
            EXPECT_EQ(barsOf(p.enemy), std::make_pair(1, 0));
        }
        w->Spawning(false);
        clearField();
    }
    EXPECT_EQ(firstSides.size(), 2u);  // either side may come first
}

TEST_F(Special, BossWavesShowTheBossBarAndBossAndResetTheBossCountAtPlacement) {
    const std::pair<const char*, const char*> bosses[] = {
        {"twister", "enemyTwister"}, {"twister2", "enemyTwister2"}, {"shooterTriple", "enemyShooterTriple"}};
    for (auto [wave, kind] : bosses) {
        SCOPED_TRACE(wave);
        placed.clear();
        w->tillBoss = -3;
        const int shown = notificationsShown(), bars = gui->hpBarsMade;
        double t0 = start(wave);
        // Chosen, not placed: the boss count stands, nothing shows yet.
        EXPECT_EQ(w->tillBoss, -3);
        run(1);
        EXPECT_EQ(w->tillBoss, -3);
        EXPECT_FALSE(gui->hpBarBoss->activeSelf());
        EXPECT_NEAR(untilSpawningOn(t0), 2, kFrame + 1e-6);
        EXPECT_EQ(w->tillBoss, w->tillBossMax);
        ASSERT_EQ(placed.size(), 1u);
        Enemy* boss = placed[0].enemy;
        EXPECT_EQ(placed[0].name, kind);
        EXPECT_NEAR(placed[0].pos.x, 0, 1e-4f);
        EXPECT_TRUE(boss->trackHp);
        EXPECT_TRUE(held(boss));
        EXPECT_EQ(boss->Shield(), 0.f);
        EXPECT_TRUE(gui->hpBarBoss->activeSelf());
        EXPECT_EQ(gui->hpFillBoss->fill, 1.f);
        EXPECT_EQ(gui->notifications->notification->text, "BOSS!");
        EXPECT_EQ(notificationsShown() - shown, 1);
        EXPECT_EQ(gui->hpBarsMade, bars);  // no floating bar for a boss
        EXPECT_EQ(barsOf(boss), std::make_pair(0, 0));
        gui->setHpBarActive(false);
        w->Spawning(false);
        clearField();
    }
    // The shrinker wave: held, at the director's speed, with no bar and no notice.
    placed.clear();
    const int shown = notificationsShown(), bars = gui->hpBarsMade;
    double t0 = start("shrinker");
    EXPECT_NEAR(untilSpawningOn(t0), 2, kFrame + 1e-6);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].name, "enemyShrinker");
    EXPECT_NEAR(placed[0].pos.y, w->spawnY + 2, 0.1f);
    EXPECT_EQ(placed[0].enemy->Speed(), w->EnemySpeed());
    EXPECT_TRUE(held(placed[0].enemy));
    EXPECT_EQ(notificationsShown(), shown);
    EXPECT_EQ(gui->hpBarsMade, bars);
    EXPECT_FALSE(gui->hpBarBoss->activeSelf());
}

// From the 42nd regular wave on (wavesSpawned above 40) a shooter may come with a
// shield of 5, given after its health bar: it shows that bar and no shield bar.
TEST_F(Special, LateShootersComeShieldedAtTheirOddsWithAHealthBarAndNoShieldBar) {
    struct Case {
        int wavesSpawned;
        double shielded;
    };
    for (const Case c : {Case{40, 0.0}, Case{41, 0.34}}) {
        SCOPED_TRACE(c.wavesSpawned);
        int shooters = 0, shielded = 0;
        for (int wave = 0; wave < 60; ++wave) {
            placed.clear();
            w->wavesSpawned = c.wavesSpawned;
            double t0 = start("shooters");
            EXPECT_NEAR(untilSpawningOn(t0), 2, kFrame + 1e-6);
            ASSERT_EQ(placed.size(), 2u);
            EXPECT_LT(placed[0].pos.x, -1 + 1e-4f);  // the left one first
            EXPECT_GT(placed[1].pos.x, 1 - 1e-4f);
            for (const Placement& p : placed) {
                EXPECT_GE(p.pos.y, w->spawnY - 0.1f);
                EXPECT_LE(p.pos.y, w->spawnY + 5);
                EXPECT_TRUE(held(p.enemy));
                ++shooters;
                if (p.enemy->Shield() > 0) {
                    ++shielded;
                    EXPECT_EQ(p.enemy->Shield(), 5.f);
                }
                EXPECT_EQ(barsOf(p.enemy), std::make_pair(1, 0));
            }
            w->Spawning(false);
            clearField();
        }
        // 120 shooters: a standard deviation of about 0.043 at 0.34.
        EXPECT_NEAR(double(shielded) / shooters, c.shielded, 0.14);
        if (c.shielded == 0) {
            EXPECT_EQ(shielded, 0);
        }
    }
}
