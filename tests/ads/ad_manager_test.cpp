// The advertising manager in a small game scene with the simulated service on
// game time (loads take one second): the interstitial cadence across launches,
// and the rewarded video's part in the revive.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../player/ship_world.h"
#include "../support/shipped_game.h"

using namespace sky;
using namespace sky::test;

namespace {

struct Launch {
    ShipWorld w;
    explicit Launch(std::optional<int> played = {}, std::optional<int> ad = {}, bool fill = true) {
        if (played) w.store.setInt("played", *played);
        if (ad) w.store.setInt("ad", *ad);
        w.adService.setFill(fill);
        w.frames();  // the manager's start hook
        w.runFor(1.1);  // the first loads are in
    }
    AdManager& m() { return *w.ads; }
    bool interstitialUp() {
        ads::Shown s = w.adService.shown();
        return s.any && s.kind == ads::AdKind::Interstitial;
    }
    // One counted scene change (the loader's call); whether it showed one.
    bool change() {
        m().tryAd();
        bool shown = interstitialUp();
        if (shown) {
            w.runFor(2);  // its close button is in
            EXPECT_TRUE(w.adService.close());
        }
        w.runFor(1.1);  // the next one has loaded
        return shown;
    }
    // The ship loses its last life and the three seconds pass.
    void die() {
        w.player->lives = std::min(w.player->lives, 1);
        w.player->loseLife();
        w.runFor(3.05);
    }
};

}  // namespace

TEST(AdCadence, EveryThirdCountedChangeAcrossLaunches) {
    struct Case {
        const char* what;
        std::optional<int> played, ad;
        int tillAdAtStart;
        std::vector<bool> shows;  // at changes 1, 2, ...
    };
    const Case cases[] = {
        {"fresh install", {}, {}, 3, {false, false, true, false, false, true}},
        {"relaunch right after an interstitial", 1, 0, 0, {true, false, false, true}},
        {"second launch, none counted in the first", 1, {}, 0, {true, false, false, true}},
        {"a stored countdown carries over", 1, 2, 2, {false, true, false, false, true}},
        {"a negative countdown: due at once", 1, -7, -7, {true, false}},
        {"a countdown without \"played\" is not read", {}, 1, 3, {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Launch l(c.played, c.ad);
        EXPECT_EQ(l.m().tillAd, c.tillAdAtStart);
        EXPECT_EQ(l.w.store.getInt("played"), 1);
        EXPECT_EQ(l.m().alreadyPlayed, c.played.value_or(0));
        std::vector<bool> shows;
        for (size_t i = 0; i < c.shows.size(); ++i) shows.push_back(l.change());
        EXPECT_EQ(shows, c.shows);
    }
}

TEST(AdCadence, TheStoredCountdownIsTheOneBeforeTheReset) {
    Launch l;
    l.change();
    EXPECT_EQ(l.w.store.getInt("ad"), 2);
    l.change();
    l.change();  // the interstitial's turn
    EXPECT_EQ(l.w.store.getInt("ad"), 0);
    EXPECT_EQ(l.m().tillAd, 3);
}

TEST(AdCadence, AnInterstitialNotLoadedAtItsTurnIsSkippedAndTheCountRestarts) {
    Launch l({}, {}, /*fill*/ false);
    std::vector<bool> shows{l.change(), l.change(), l.change()};
    EXPECT_EQ(shows, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(l.m().tillAd, 3);
    EXPECT_EQ(l.w.store.getInt("ad"), 0);
    l.w.adService.setFill(true);
    l.m().requestInterstitial();
    l.w.runFor(1.1);
    std::vector<bool> next{l.change(), l.change(), l.change()};
    EXPECT_EQ(next, (std::vector<bool>{false, false, true}));
}

// The banner stands at the bottom of the menu a launch opens on; a launch
// straight into a game leaves it off the play field.
TEST(AdBanner, ShownFromAMenuLaunchAndSwitchedByTheManager) {
    for (int scene : {0, 1}) {
        SCOPED_TRACE(scene);
        test::ShippedGame g(scene);
        for (int i = 0; i < 66; ++i) g.e.frame(1.f / 60);  // the banner has loaded
        ads::Ads& service = ads::Ads::of(g.e);
        EXPECT_EQ(service.bannerVisible(), scene == 0);
        AdManager::instance->hideBanner();
        EXPECT_FALSE(service.bannerVisible());
        AdManager::instance->showBanner();
        EXPECT_TRUE(service.bannerVisible());
    }
}

// The revive: the offer comes only with a video ready, the reward alone revives,
// and every other outcome ends on a screen the player can go on from.
TEST(AdRevive, AWatchedVideoRevivesOnceAndShowsNoDeathScreen) {
    Launch l;
    l.die();
    ASSERT_EQ(l.w.gui->preDeathScreens, 1);
    l.w.gui->revivePlayer();
    ASSERT_TRUE(l.w.adService.shown().any);
    EXPECT_TRUE(l.w.in.overlayHolds());  // touches reach only the video
    EXPECT_TRUE(l.w.adService.watch());
    l.w.frames();  // completed and reward reach the game
    EXPECT_TRUE(l.w.gm->getReady);
    EXPECT_TRUE(l.w.player->Revived());
    EXPECT_FALSE(l.w.gm->GameOver());
    EXPECT_TRUE(l.m().rewardedWatched);
    EXPECT_TRUE(l.w.adService.close());
    EXPECT_FALSE(l.w.in.overlayHolds());
    l.w.frames();  // closed
    EXPECT_FALSE(l.m().rewardedWatched);
    EXPECT_EQ(l.w.gui->deathScreens, 0);
    EXPECT_EQ(l.w.store.getInt("games"), 0);  // +1 at the death, -1 at the one revive
    l.w.runFor(5.1);                          // the get-ready countdown
    EXPECT_FALSE(l.w.gm->Paused());
    EXPECT_TRUE(l.w.player->Invincible());

    // The next video loaded while this one played; a second death still never
    // offers it.
    EXPECT_TRUE(l.m().rewardedReady());
    l.w.runFor(3.1);
    l.die();
    EXPECT_EQ(l.w.gui->preDeathScreens, 1);
    EXPECT_EQ(l.w.gui->deathScreens, 1);
    EXPECT_EQ(l.w.store.getInt("games"), 1);
}

TEST(AdRevive, AVideoClosedEarlyLeadsToTheDeathScreenWithoutRevive) {
    Launch l;
    l.die();
    l.w.gui->revivePlayer();
    l.w.runFor(5);  // part of the video
    EXPECT_TRUE(l.w.adService.close());
    l.w.runFor(20);  // its end never comes
    EXPECT_EQ(l.w.gui->deathScreens, 1);
    EXPECT_FALSE(l.w.gm->getReady);
    EXPECT_FALSE(l.w.player->Revived());
    EXPECT_TRUE(l.w.gm->GameOver());
}

TEST(AdRevive, AReviveThatFindsNoVideoBringsTheFailedPanelAtOnce) {
    Launch l;
    l.die();
    ASSERT_EQ(l.w.gui->preDeathScreens, 1);
    l.m().requestRewarded();  // a reload in flight: no video at the press
    ASSERT_FALSE(l.m().rewardedReady());
    l.w.gui->revivePlayer();
    EXPECT_EQ(l.w.gui->adFailedPanels, 1);
    EXPECT_FALSE(l.w.adService.shown().any);
    l.w.runFor(1.1);  // the reload the press started succeeds: nothing else happens
    EXPECT_TRUE(l.m().rewardedReady());
    EXPECT_EQ(l.w.gui->adFailedPanels, 1);
    EXPECT_EQ(l.w.gui->deathScreens, 0);
    EXPECT_FALSE(l.w.gm->getReady);
}

TEST(AdRevive, AFailedLoadReachesTheGameOnlyWhileARevivesWaitsOnIt) {
    struct Case {
        const char* what;
        int step;  // how far the game has come before the load fails
        int panels;
    };
    enum { Playing, PreDeath, VideoUp, Revived };
    const Case cases[] = {
        {"during the pre-death screen", PreDeath, 1},
        {"in a running game", Playing, 0},
        {"behind the video being watched", VideoUp, 0},
        {"after the revive", Revived, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Launch l;
        if (c.step >= PreDeath) l.die();
        l.w.adService.setFill(false);  // from here every load fails
        if (c.step >= VideoUp) l.w.gui->revivePlayer();  // its reload will fail
        if (c.step >= Revived) {
            l.w.adService.watch();
            l.w.adService.close();
        }
        l.m().requestRewarded();
        l.w.runFor(1.1);
        EXPECT_EQ(l.w.gui->adFailedPanels, c.panels);
        EXPECT_FALSE(l.m().rewardedReady());
    }
}
