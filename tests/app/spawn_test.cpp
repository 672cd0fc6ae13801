// "T spawn": enemies placed by script through the wave director, refused names, and
// each kind of enemy above a ship that stands still, as the trace shows it.
#include <gtest/gtest.h>

#include <sstream>

#include "../support/files.h"
#include "app/session.h"
#include "enemies/enemy.h"
#include "game/game_manager.h"
#include "waves/enemy_spawner.h"

using namespace sky;

namespace {

// Here script is a file name without its extension, not script text. The file is created empty
// just to get its path into the options, so a caller must write the real lines under the same name
// before calling loadScript.
app::Options headless(const std::string& script, const std::string& trace) {
    app::Options o;
    o.headless = true;
    o.data = std::string(SKY_SOURCE_DIR) + "/data";
    o.script = sky::test::writeTemp(script + ".txt", "");
    o.trace = ::testing::TempDir() + trace;
    return o;
}

// The fields starting at -1 mean "never seen": a run without enemy bullets keeps firstBullet at
// -1, and one without dumps keeps livesAtEnd at -1.
struct Traced {
    std::vector<std::string> lines;
    // The times of the first enemy bullet and of the first dump with fewer lives.
    double firstBullet = -1, firstLifeLost = -1;
    int bullets = 0, livesAtEnd = -1;
};

// Picks fields out of each line by plain text search instead of parsing JSON, so it depends on the
// trace's exact spacing and on lives coming first inside player.
Traced readTrace(const std::string& path) {
    Traced t;
    std::istringstream in(sky::test::slurp(path));
    for (std::string l; std::getline(in, l);) {
        // The 4 skips the characters of "t": so that stod starts at the number.
        double at = std::stod(l.substr(l.find("\"t\":") + 4));
        if (l.find("\"ev\":\"spawn\"") != std::string::npos && l.find("\"tag\":\"bulletEnemy\"") != std::string::npos) {
            if (t.bullets++ == 0) t.firstBullet = at;
        }
        // The 18 is the length of the searched text, which leaves stoi at the first digit. Each
        // dump overwrites livesAtEnd, so the last one wins.
        if (auto p = l.find("\"player\":{\"lives\":"); p != std::string::npos) {
            t.livesAtEnd = std::stoi(l.substr(p + 18));
            if (t.livesAtEnd < 3 && t.firstLifeLost < 0) t.firstLifeLost = at;
        }
        t.lines.push_back(l);
    }
    return t;
}

// Runs a script from start to end and returns what its trace recorded. The inner block destroys
// the session before the trace file is read.
Traced play(const std::string& name, const std::string& script, double seconds) {
    app::Options o = headless(name, name + ".jsonl");
    sky::test::writeTemp(name + ".txt", script);
    o.until = seconds;
    {
        app::Session s(o);
        s.loadScript();
        s.begin();
        while (s.step(1.f / 60)) {
        }
    }
    return readTrace(o.trace);
}

}  // namespace

TEST(Spawn, RefusesWhatIsNoEnemyTemplateWithTheLineBeforeTheRunStarts) {
    struct Case { std::string line, mention; };
    // 1e39 is refused because script numbers must fit a float, whose largest value is about
    // 3.4e38.
    const Case cases[] = {
        {"1 spawn enemyShooterz 0 5", "no template named 'enemyShooterz'"},
        {"1 spawn bulletEnemy 0 5", "'bulletEnemy' is not an enemy"},
        {"1 spawn enemyTwister x 5", "'x' is not a number"},
        {"1 spawn enemyTwister 0 1e39", "'1e39' is not a number"},
        {"1 spawn enemyTwister 0", "wrong number of arguments"},
        {"1 spawn enemy 0 5 shield", "'shield' is not 'shielded'"},
        {"1 spawn enemy 0 5 shielded 2", "wrong number of arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        app::Options o = headless("spawn_bad", "spawn_bad.jsonl");
        sky::test::writeTemp("spawn_bad.txt", "0.5 dump\n" + c.line + "\n");
        app::Session s(o);
        try {
            s.loadScript();
            ADD_FAILURE() << "accepted";
        } catch (const app::ScriptError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find(":2:"), std::string::npos) << m;
            EXPECT_NE(m.find(c.mention), std::string::npos) << m;
        }
    }
}

TEST(Spawn, MakesTheEnemyThroughTheDirectorWithTheExtraLivesOfTheWavesSoFar) {
    app::Options o = headless("spawn_lives", "spawn_lives.jsonl");
    sky::test::writeTemp("spawn_lives.txt", "0.1 spawn enemyShooterCross -2 9\n0.1 spawn enemy 3 9 shielded\n");
    app::Session s(o);
    s.loadScript();
    s.begin();
    EnemySpawner* director = GameManager::instance->Spawner().get();
    // Set before the first step, so it is in place when the spawns at 0.1 s run; the 12 steps
    // below cover 0.2 s.
    director->hpIncrease = 3;
    for (int i = 0; i < 12; ++i) s.step(1.f / 60);
    std::vector<Enemy*> made;
    // The search also returns the prototypes that enemies are copied from, so those are left out
    // of the count.
    for (Enemy* en : s.engine().findAll<Enemy>())
        if (!en->gameObject()->isPrototype()) made.push_back(en);
    ASSERT_EQ(made.size(), 2u);
    // The order of the search is not relied on: the enemy placed at x = -2 goes first, the
    // shielded one at x = 3 second.
    if (made[0]->gameObject()->position().x > 0) std::swap(made[0], made[1]);
    GameObject* g = made[0]->gameObject();
    EXPECT_EQ(made[0]->Shield(), 0);
    // A shielded one carries the waves' shield of 5 and its visual.
    EXPECT_EQ(made[1]->Shield(), 5);
    EXPECT_EQ(made[1]->ShieldMax(), 5);
    EXPECT_TRUE(made[1]->shieldGO.get());
    EXPECT_EQ(g->parent(), director->gameObject());
    EXPECT_NEAR(g->position().x, -2, 1e-5);
    // Read from the template, so the test holds when the enemy's own lives are retuned.
    float templateLives = s.engine().findTemplate("enemyShooterCross").get()->getComponent<Enemy>()->LivesMax();
    EXPECT_EQ(made[0]->LivesMax(), templateLives + 3);
    EXPECT_EQ(made[0]->Lives(), templateLives + 3);
}

// Each kind above a ship that stands still (nobody touches the screen, so no waves
// come): the shooters' bullets appear in the trace and the ship loses lives to them;
// the dasher and the shrinker fire nothing and hurt the ship by ramming it.
TEST(Spawn, EachKindAboveAStillShipCostsItLivesAndTheShootersDoItWithBullets) {
    struct Case { std::string kind; float x, y; bool fires; };
    const Case cases[] = {
        {"enemyShooter", 0, 9, true},         {"enemyShooterTripleSimple", 0, 9, true},
        {"enemyShooterCross", 0, 9, true},    {"enemyShooterSideways", 5, 9, true},
        {"enemyShooterTriple", 0, 19, true},  {"enemyTwister", 0, 19, true},
        {"enemyTwister2", 0, 19, true},       {"enemyDasher", 0, 14, false},
        {"enemyShrinker", 0, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::ostringstream script;
        script << "0 spawn " << c.kind << " " << c.x << " " << c.y << "\n";
        for (int i = 1; i <= 60; ++i) script << i * 0.5 << " dump\n";
        // Dumps come every half second up to 30 s; 30.1 leaves room for the last one.
        Traced t = play("spawn_" + c.kind, script.str(), 30.1);
        ASSERT_GE(t.livesAtEnd, 0) << "no dumps";
        EXPECT_LT(t.livesAtEnd, 3);
        ASSERT_GT(t.firstLifeLost, 0);
        if (c.fires) {
            EXPECT_GT(t.bullets, 3);
            // A lost life is only noticed at the next dump, up to half a second late: one lost at
            // 3.2 s counts as 3.5 s.
            EXPECT_LT(t.firstBullet, t.firstLifeLost);
        } else {
            EXPECT_EQ(t.bullets, 0);
        }
    }
}
