#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/session.h"
#include "game/game_manager.h"
#include "platform/core/engine.h"
#include "player/player.h"
#include "waves/enemy_spawner.h"

using namespace sky;

namespace {

struct Played {
    std::string trace;
    size_t maxLive = 0;
    size_t maxLiveFirstHalf = 0;
    size_t liveAtEnd = 0;
    int waves = 0, kills = 0, lives = 0;
    int specials = 0, bosses = 0;  // special waves started, the boss waves among them
};

std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A whole headless game with the bot at the controls, as `skyshaft --headless
// --autoplay --until S --seed N --trace FILE` plays it.
Played play(uint64_t seed, double seconds, const std::string& name) {
    app::Options o;
    o.headless = true;
    o.autoplay = true;
    o.seed = seed;
    o.until = seconds;
    o.data = std::string(SKY_SOURCE_DIR) + "/data";
    o.trace = ::testing::TempDir() + name;
    Played p;
    {
        app::Session s(o);
        s.begin();
        while (s.step(1.f / 60)) {
            size_t live = s.engine().liveObjectCount();
            p.maxLive = std::max(p.maxLive, live);
            if (s.engine().time() < seconds / 2) p.maxLiveFirstHalf = p.maxLive;
        }
        p.liveAtEnd = s.engine().liveObjectCount();
        if (EnemySpawner* w = GameManager::instance->Spawner().get()) {
            p.waves = w->wavesSpawned;
            for (size_t i = 0; i < w->specialWavesStarted.size(); ++i) {
                p.specials += w->specialWavesStarted[i];
                if (EnemySpawner::specialWaves()[i].boss) p.bosses += w->specialWavesStarted[i];
            }
        }
        if (Player* pl = Player::instance.get()) p.lives = pl->lives;
        p.kills = s.engine().prefs().getInt("cubes");
        s.finish();
    }
    p.trace = slurp(o.trace);
    return p;
}

}  // namespace

TEST(LongGame, TheSameSeedPlaysTheSameGameByteForByte) {
    Played a = play(11, 150, "autoplay_a.jsonl");
    Played b = play(11, 150, "autoplay_b.jsonl");
    ASSERT_GT(a.trace.size(), 10000u);
    EXPECT_TRUE(a.trace == b.trace) << "the traces of two runs differ";
    // It was a game: waves came, special ones among them, the bot shot cubes down.
    // Shooters and bosses hold the waves back while they live, so regular waves
    // come far less often than one an interval.
    EXPECT_GT(a.waves, 15);
    EXPECT_GT(a.specials, 2);
    EXPECT_GT(a.kills, 15);
    Played c = play(12, 30, "autoplay_c.jsonl");
    EXPECT_FALSE(c.trace == a.trace.substr(0, c.trace.size()));  // another seed, another game
}

TEST(LongGame, WhatLeavesTheFieldGoesSoTheSceneDoesNotGrow) {
    Played p = play(5, 400, "autoplay_long.jsonl");
    // Cubes, bullets, debris, wall segments and the scene itself: a few hundred at most,
    // and the second half of the game needs no more room than the first.
    EXPECT_LT(p.maxLive, 400u);
    EXPECT_LE(p.maxLive, p.maxLiveFirstHalf + p.maxLiveFirstHalf / 5);
    EXPECT_LT(p.liveAtEnd, 400u);
    EXPECT_GT(p.waves, 15);
    EXPECT_GT(p.specials, 5);
    EXPECT_GE(p.bosses, 1);
}
