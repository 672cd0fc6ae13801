// "T wave NAME": the director starts the named special wave at its next wave; a
// name that is no special wave is refused with its line before the run.
#include <gtest/gtest.h>

#include "../support/files.h"
#include "app/session.h"
#include "enemies/enemy.h"
#include "game/game_manager.h"
#include "waves/enemy_spawner.h"

using namespace sky;

namespace {

app::Options headless(const std::string& name, const std::string& script) {
    app::Options o;
    o.headless = true;
    o.data = std::string(SKY_SOURCE_DIR) + "/data";
    o.script = sky::test::writeTemp(name + ".txt", script);
    return o;
}

}  // namespace

TEST(WaveCommand, RefusesWhatIsNoSpecialWaveWithTheLineBeforeTheRunStarts) {
    struct Case {
        std::string line, mention;
    };
    const Case cases[] = {
        {"1 wave dasher", "no special wave named 'dasher'"},
        {"1 wave spawnBoss", "no special wave named 'spawnBoss'"},
        {"1 wave", "wrong number of arguments"},
        {"1 wave twister twister2", "wrong number of arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        app::Options o = headless("wave_bad", "0.5 dump\n" + c.line + "\n");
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

// By starter or by short name, the wave comes at the director's next wave instead
// of what the draws would give, and only once.
TEST(WaveCommand, StartsTheNamedWaveAtTheNextWave) {
    struct Case {
        std::string name, kind;
    };
    const Case cases[] = {{"spawnTwister2", "enemyTwister2"}, {"shrinker", "enemyShrinker"}, {"sideways", "enemyShooterSideways"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::Options o = headless("wave_" + c.name, "0.1 wave " + c.name + "\n");
        app::Session s(o);
        s.loadScript();
        s.begin();
        EnemySpawner* director = GameManager::instance->Spawner().get();
        director->Spawning(true);  // as the first touch does; the first wave comes 1 s later
        std::vector<std::string> kinds;
        for (int i = 0; i < 60 * 4; ++i) s.step(1.f / 60);
        for (const ObjRef& r : director->gameObject()->children())
            if (GameObject* g = r.get(); g && g->getComponent<Enemy>()) kinds.push_back(g->name);
        ASSERT_FALSE(kinds.empty());
        for (const std::string& k : kinds) EXPECT_EQ(k, c.kind);
        EXPECT_TRUE(director->forcedWave.empty());
        EXPECT_EQ(director->wavesSpawned, 0);
    }
}
