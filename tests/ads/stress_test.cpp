// The service on real time, reporting from its worker thread while the logic
// thread runs frames: thousands of videos whose end, close and watch fall at
// seeded random moments. Built once more with ThreadSanitizer (make test runs
// that build too), where any race between the two threads fails the run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "../player/ship_world.h"
#include "platform/core/random.h"

using namespace sky;
using namespace sky::test;

namespace {

using Clock = std::chrono::steady_clock;

// Videos of two milliseconds, loads of up to one: the reports come while frames run.
constexpr ads::SimulatedSettings kFast{.clock = ads::ServiceClock::RealTime,
                                       .seed = 11,
                                       .fillRate = 1,
                                       .minLatency = 0,
                                       .maxLatency = 0.001f,
                                       .videoSeconds = 0.002f};

int cycles() {
    // SKY_AD_STRESS_CYCLES lets a long soak run more; the default is the test's.
    if (const char* n = std::getenv("SKY_AD_STRESS_CYCLES")) return std::max(1, std::atoi(n));
    return 2000;
}

}  // namespace

TEST(AdStress, ReportsAtRandomMomentsGiveExactlyOneRevivePerReward) {
    ShipWorld w(kFast);
    int rewards = 0, closes = 0, completes = 0;
    w.adService.OnRewarded.subscribe(nullptr, [&] { ++rewards; });
    w.adService.OnRewardedClosed.subscribe(nullptr, [&] { ++closes; });
    w.adService.OnRewardedCompleted.subscribe(nullptr, [&] { ++completes; });
    w.frames();  // the manager starts and loads
    Random pick(2024);
    // Frames run until `done` says so; bounded, so a lost report fails rather than hangs.
    auto frameUntil = [&](auto done) {
        for (int i = 0; i < 2'000'000; ++i) {
            if (done()) return true;
            w.frames();
        }
        return false;
    };
    const int n = cycles();
    int watched = 0;
    for (int c = 0; c < n; ++c) {
        ASSERT_TRUE(frameUntil([&] { return w.ads->rewardedReady(); })) << "cycle " << c;
        w.gm->GameOver(true);  // the ship is gone and waits on the video
        int closesBefore = closes;
        w.gui->revivePlayer();
        ASSERT_TRUE(w.adService.shown().any) << "cycle " << c;
        // The person watches for a random moment, maybe past the end, maybe
        // pressing "watch", then closes; frames go on all the while.
        auto until = Clock::now() + std::chrono::microseconds(pick.range(0, 4000));
        frameUntil([&] { return Clock::now() >= until; });
        if (pick.range(0, 4) == 0) watched += w.adService.watch();
        ASSERT_TRUE(w.adService.close()) << "cycle " << c;
        ASSERT_TRUE(frameUntil([&] { return closes > closesBefore; })) << "cycle " << c;
    }
    // Every video reported closed once; the reward came with every completed
    // one, each reward revived once, and every other video ended on the death screen.
    EXPECT_EQ(closes, n);
    EXPECT_EQ(rewards, completes);
    EXPECT_EQ(-w.store.getInt("games"), rewards);
    EXPECT_EQ(w.gui->deathScreens, n - rewards);
    EXPECT_FALSE(w.ads->rewardedWatched);
    // Both outcomes came up many times.
    EXPECT_GT(rewards, n / 10);
    EXPECT_GT(n - rewards, n / 10);
    EXPECT_GE(rewards, watched);
    std::printf("%d videos: %d rewarded (%d of them by 'watch'), %d closed early\n", n, rewards, watched, n - rewards);
}
