// The balance run: the same games and table whatever the number of worker
// processes, and each game's report adds up.
#include <gtest/gtest.h>

#include "app/balance.h"

using namespace sky;

namespace {
app::Options games(int n, uint64_t seed, double until) {
    app::Options o;
    o.data = std::string(SKY_SOURCE_DIR) + "/data";
    o.balance = n;
    o.seed = seed;
    o.until = until;
    return o;
}
}  // namespace

TEST(Balance, TheTableIsTheSameOnOneCoreAsOnSeveral) {
    app::Options o = games(4, 3, 45);
    std::string one, several, error;
    ASSERT_TRUE(app::balanceRun(o, 1, one, error)) << error;
    ASSERT_TRUE(app::balanceRun(o, 3, several, error)) << error;
    EXPECT_EQ(one, several);
    // The designer's summary lines, below the games.
    for (const char* line : {"\nsurvival (s): median ", "\nalive after minute: 1:", "\nlives lost after minute 10: ",
                             "\nlives lost within 0.5 s of the one before: "})
        EXPECT_NE(one.find(line), std::string::npos) << line;
    // One row a game, in the order of the seeds.
    for (const char* row : {"\n     3 ", "\n     4 ", "\n     5 ", "\n     6 "}) EXPECT_NE(one.find(row), std::string::npos) << row;
}

TEST(Balance, AGameReportsWhatTookEachLifeAndItsSpecialWaves) {
    int deaths = 0;
    for (uint64_t seed : {1, 4, 36}) {
        SCOPED_TRACE(seed);
        app::Options o = games(1, seed, 300);
        app::GameReport g = app::playBalanceGame(o);
        EXPECT_EQ(g.seed, seed);
        EXPECT_GT(g.waves, 10);
        EXPECT_EQ(g.specials.size(), 8u);
        int specials = 0;
        for (int n : g.specials) specials += n;
        EXPECT_GT(specials, 0);
        if (g.death >= 0) {
            ++deaths;
            // Three lives at the start and no revive: three causes, the game over then.
            EXPECT_EQ(g.livesTo.size(), 3u);
            EXPECT_DOUBLE_EQ(g.length, g.death);
        } else {
            EXPECT_LT(g.livesTo.size(), 3u);
            EXPECT_NEAR(g.length, 300, 1.0 / 60);
        }
        for (const std::string& c : g.livesTo) EXPECT_EQ(c.rfind("enemy", 0), 0u) << c;
        // Each loss at its moment: in order, within the game, the last one its end.
        ASSERT_EQ(g.livesAt.size(), g.livesTo.size());
        for (size_t i = 0; i < g.livesAt.size(); ++i) {
            EXPECT_GT(g.livesAt[i], 0);
            EXPECT_LE(g.livesAt[i], g.length);
            if (i) {
                EXPECT_GE(g.livesAt[i], g.livesAt[i - 1]);
            }
        }
        if (g.death >= 0) {
            EXPECT_DOUBLE_EQ(g.livesAt.back(), g.death);
        }
    }
    EXPECT_GT(deaths, 0);
}
