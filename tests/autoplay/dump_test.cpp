/*
 * Plays a short scripted headless session and checks the state lines its dump commands leave in
 * the trace.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/session.h"

using namespace sky;

// "dump" shows the ship's lives, score and streak and the wave director's counters.
TEST(Dump, ShowsTheShipAndTheWaveDirector) {
    std::string script = ::testing::TempDir() + "dump_script.txt";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before loadScript() runs.
    std::ofstream(script) << "0.1 touch began 270 100\n0.5 dump\n9 dump\n9 quit\n";
    app::Options o;
    o.headless = true;
    o.data = std::string(SKY_SOURCE_DIR) + "/data";
    o.script = script;
    o.trace = ::testing::TempDir() + "dump_trace.jsonl";
    {
        // This scope ends the session before its trace is read back.
        app::Session s(o);
        s.loadScript();
        s.begin();
        while (s.step(1.f / 60)) {
        }
    }
    std::ifstream in(o.trace);
    std::vector<std::string> states;
    for (std::string l; std::getline(in, l);)
        if (l.find("\"ev\":\"state\"") != std::string::npos) states.push_back(l);
    // One line per dump, at 0.5 s and 9 s; the check is fatal because both are indexed below.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_NE(states[0].find("\"player\":{\"lives\":3,\"score\":0,\"streak\":0}"), std::string::npos) << states[0];
    EXPECT_NE(states[0].find("\"waves\":{\"wavesSpawned\":0,\"tillGold\":8,\"tillBoss\":5,\"hpIncrease\":0,"
                             "\"timeBetweenEnemiesMax\":2,\"enemySpeed\":2,\"holdSpawning\":0}"),
              std::string::npos)
        << states[0];
    // A few waves later the counters have moved: the first at 1 s, then about every 2 s.
    size_t at = states[1].find("\"wavesSpawned\":");
    ASSERT_NE(at, std::string::npos);
    // 15 is the length of the key with its quotes and colon; stoi stops after the digits.
    int waves = std::stoi(states[1].substr(at + 15));
    EXPECT_GE(waves, 3) << states[1];
    EXPECT_LE(waves, 5) << states[1];
}
