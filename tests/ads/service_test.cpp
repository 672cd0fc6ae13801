// The simulated advertising service by itself: what it reports, when, and from
// which thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/simulated_service.h"

using namespace sky;
using namespace sky::ads;

namespace {

// Collects reports as "kind op", and the threads they came from.
struct Collector {
    // Guards got and threads: the sink fills them on the service's worker thread while the test
    // thread reads them.
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> got;
    std::vector<std::thread::id> threads;
    // The returned function keeps a raw pointer to this collector, so the collector must outlive
    // the service. Each test therefore declares its Collector before the service, which is then
    // destroyed first.
    ReportSink sink() {
        return [this](const Report& r) {
            std::lock_guard lock(m);
            got.push_back(std::string(kindName(r.kind)) + " " + reportName(r.type));
            threads.push_back(std::this_thread::get_id());
            cv.notify_all();
        };
    }
    // Hands over the lines gathered since the last call and leaves the list empty, so consecutive
    // checks don't see the same report twice. The thread ids are not cleared and keep growing.
    std::vector<std::string> take() {
        std::lock_guard lock(m);
        auto out = std::move(got);
        got.clear();
        return out;
    }
};

// With equal latency bounds a load takes exactly one second whatever the seed, so tests can name
// the moment a report is due. The fill is left at its default; tests that need a certain outcome
// call setFill first.
SimulatedSettings oneSecondLoads(uint64_t seed = 1) {
    return {.clock = ServiceClock::GameTime, .seed = seed, .minLatency = 1, .maxLatency = 1};
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(SimulatedService, OnGameTimeReportsComeFromItsWorkerOnlyWhenTheirTimeHasCome) {
    Collector c;
    SimulatedAdService s(oneSecondLoads(), c.sink());
    s.setFill(true);
    s.loadRewarded("unit");
    EXPECT_FALSE(s.rewardedLoaded());
    s.advanceTo(0.999);
    EXPECT_TRUE(c.take().empty());
    EXPECT_FALSE(s.rewardedLoaded());
    s.advanceTo(1.0);
    // Read straight after advanceTo with no wait, so advanceTo must not return before the worker
    // has delivered what has come due.
    EXPECT_EQ(c.take(), Lines{"rewarded loaded"});
    EXPECT_TRUE(s.rewardedLoaded());
    // take() emptied the lines but not the ids, so the worker's id is still here to compare.
    ASSERT_EQ(c.threads.size(), 1u);
    EXPECT_NE(c.threads[0], std::this_thread::get_id());
}

TEST(SimulatedService, OnRealTimeItReportsByItselfFromItsWorker) {
    Collector c;
    SimulatedAdService s({.clock = ServiceClock::RealTime, .seed = 1, .minLatency = 0.01f, .maxLatency = 0.01f},
                         c.sink());
    s.setFill(false);
    s.loadRewarded("unit");
    // The wait releases the lock so that the sink can take it, and the predicate also catches a
    // report that came before the wait began. Being declared after the service, the lock is
    // released before the service is destroyed.
    std::unique_lock lock(c.m);
    // Generous: this waits for the report to come, it does not time the service.
    ASSERT_TRUE(c.cv.wait_for(lock, std::chrono::seconds(30), [&] { return !c.got.empty(); }));
    EXPECT_EQ(c.got, Lines{"rewarded failed"});
    EXPECT_NE(c.threads[0], std::this_thread::get_id());
}

TEST(SimulatedService, FillDecidesAtTheLoadAndOnlyTheLatestLoadOfAnAdCounts) {
    Collector c;
    SimulatedAdService s(oneSecondLoads(), c.sink());
    s.setFill(false);
    s.loadRewarded("unit");
    s.setFill(true);  // from now on: the load already asked for still fails
    uint32_t first = s.createInterstitial("unit");
    s.loadInterstitial(first);
    s.advanceTo(0.5);
    s.loadInterstitial(first);  // asked again: replaces the load in flight
    s.createBanner("unit", BannerSize::Standard, BannerPosition::Bottom);
    s.loadBanner();
    // At 1.0 only the rewarded load from time 0 is due. The interstitial's first load would have
    // been due now as well, but asking again at 0.5 moved it to 1.5, the same moment as the
    // banner.
    s.advanceTo(1.0);
    EXPECT_EQ(c.take(), Lines{"rewarded failed"});
    s.advanceTo(1.5);
    // Two reports due at the same time come in the order their loads were asked for.
    EXPECT_EQ(c.take(), (Lines{"interstitial loaded", "banner loaded"}));
    EXPECT_TRUE(s.interstitialLoaded(first));
    // A new interstitial lets the old one go, loaded or not.
    uint32_t second = s.createInterstitial("unit");
    EXPECT_NE(second, first);
    EXPECT_FALSE(s.interstitialLoaded(first));
    EXPECT_FALSE(s.showInterstitial(first));
}

TEST(SimulatedService, DrawnFillAndLatencyFollowTheSeed) {
    auto run = [](uint64_t seed) {
        Collector c;
        SimulatedAdService s({.clock = ServiceClock::GameTime, .seed = seed, .fillRate = 0.5f}, c.sink());
        std::vector<std::string> out;
        for (int i = 0; i < 40; ++i) {
            s.loadRewarded("unit");
            double t0 = s.now();
            // Steps of 0.05 s for at most 50 s, so a report that never comes ends the loop instead
            // of hanging it. The latency recorded below is the step that first saw the report, not
            // the exact draw.
            for (int k = 1; k <= 1000; ++k) {
                s.advanceTo(t0 + k * 0.05);
                if (!c.take().empty()) break;
            }
            out.push_back(std::to_string(s.rewardedLoaded()) + "@" + std::to_string(s.now() - t0));
        }
        return out;
    };
    auto a = run(7), b = run(7), other = run(8);
    EXPECT_EQ(a.size(), 40u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    // Both outcomes come up with a fill of one half.
    int loaded = 0;
    for (auto& x : a) loaded += x[0] == '1';
    // Forty draws at one half give about twenty loads; the wide bounds only rule out a fill that
    // is stuck on one outcome.
    EXPECT_GT(loaded, 5);
    EXPECT_LT(loaded, 35);
}

TEST(SimulatedService, ARewardedVideoReportsCompletedAndRewardAtItsEndAndClosedWhenClosed) {
    struct Case {
        const char* what;
        bool watchAt2;    // "T ad watch" two seconds in
        double closeAt;   // the close button; <0: never
        double runTo;
        Lines reports;
    };
    // The video is shown at 1 and lasts 15 s, so by itself it ends at 16. Closing at 17 comes
    // after that end, closing at 5 before it, and a run to 40 leaves ample time for a late report
    // to betray itself.
    const Case cases[] = {
        {"runs out by itself, then closed", false, 17, 20, {"rewarded completed", "rewarded reward", "rewarded closed"}},
        {"watched at once, then closed", true, 3, 20, {"rewarded completed", "rewarded reward", "rewarded closed"}},
        {"closed early: its end never comes", false, 5, 40, {"rewarded closed"}},
        {"never closed: the end card stays", false, -1, 40, {"rewarded completed", "rewarded reward"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Collector c;
        SimulatedAdService s(oneSecondLoads(), c.sink());
        s.setFill(true);
        s.loadRewarded("unit");
        s.advanceTo(1);
        ASSERT_TRUE(s.showRewarded());
        // Drops the "rewarded loaded" line, so the reports compared at the end start from the
        // show.
        c.take();
        EXPECT_FALSE(s.rewardedLoaded());  // shown once; the next must be loaded anew
        EXPECT_TRUE(s.shown().closeButton);
        EXPECT_DOUBLE_EQ(s.shown().secondsLeft, 15);
        // Multiples of 0.5 are exact in binary, so comparing t with == is reliable here, and a
        // closeAt of -1 matches no step. The actions come before advanceTo(t), which then delivers
        // their reports.
        for (double t = 1.5; t <= k.runTo; t += 0.5) {
            if (k.watchAt2 && t == 2) {
                EXPECT_TRUE(s.finishVideo());
            }
            if (t == k.closeAt) {
                EXPECT_TRUE(s.close());
            }
            s.advanceTo(t);
        }
        EXPECT_EQ(c.take(), k.reports);
        // The ad stays on the screen only in the case that never closes it.
        EXPECT_EQ(s.shown().any, k.closeAt < 0);
    }
}

TEST(SimulatedService, AnInterstitialsCloseButtonComesInAfterTwoSecondsAndOneAdShowsAtATime) {
    Collector c;
    SimulatedAdService s(oneSecondLoads(), c.sink());
    s.setFill(true);
    uint32_t inter = s.createInterstitial("unit");
    s.loadInterstitial(inter);
    s.loadRewarded("unit");
    s.advanceTo(1);
    c.take();
    ASSERT_TRUE(s.showInterstitial(inter));
    EXPECT_FALSE(s.showInterstitial(inter));  // shown once
    EXPECT_FALSE(s.showRewarded());           // the screen is taken
    EXPECT_FALSE(s.finishVideo());            // not a video
    // Shown at 1, the ad gets its close button at 3; 2.99 is just short of that.
    s.advanceTo(2.99);
    EXPECT_FALSE(s.shown().closeButton);
    EXPECT_FALSE(s.close());
    s.advanceTo(3);
    EXPECT_TRUE(s.shown().closeButton);
    EXPECT_TRUE(s.close());
    EXPECT_FALSE(s.close());  // nothing left to close
    // The clock already stands at 3. Advancing to the same time again gets the report of the close
    // delivered before take() reads it.
    s.advanceTo(3);
    EXPECT_EQ(c.take(), Lines{"interstitial closed"});
    EXPECT_TRUE(s.showRewarded());  // still loaded, and the screen is free again
}

TEST(SimulatedService, TheBannerIsUpWhenAskedToShowAndLoaded) {
    Collector c;
    SimulatedAdService s(oneSecondLoads(), c.sink());
    s.setFill(true);
    s.showBanner();  // before it is made: nothing to show
    s.createBanner("unit", BannerSize::Standard, BannerPosition::Bottom);
    s.loadBanner();
    // This request is remembered: once the load lands at 1 the banner is up without another call.
    s.showBanner();
    EXPECT_FALSE(s.bannerVisible());  // asked, but still loading
    s.advanceTo(1);
    EXPECT_TRUE(s.bannerVisible());
    s.hideBanner();
    EXPECT_FALSE(s.bannerVisible());
    // Hiding keeps the loaded banner, so it comes back without a new load.
    s.showBanner();
    EXPECT_TRUE(s.bannerVisible());
}
