#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ads/ad_manager.h"
#include "platform/ads/ads.h"
#include "platform/anim/animator.h"
#include "platform/ui/ui_layer.h"
#include "platform/ui/ui_text.h"
#include "../support/shipped_game.h"

using namespace sky;

namespace {

struct Overlay : test::ShippedGame {
    ads::Ads& service = ads::Ads::of(e);
    explicit Overlay(int scene) : ShippedGame(scene) { service.setFill(true); }
    void runFor(double seconds) {
        double end = e.time() + seconds - 1e-9;
        while (e.time() < end) e.frame(1.f / 60);
    }
    std::string state(const char* name) { return e.findByName(name)->getComponent<Animator>()->currentState(); }
    std::string seconds() { return e.findByName("seconds")->getComponent<UiText>()->text; }
};

}  // namespace

// The elements follow what the service shows: the banner at the menu, the card
// of an interstitial, its close button only once it may be pressed, and the
// close button's box on the very place where the service takes the press, on a
// window of another shape than the reference screen.
TEST(AdOverlay, FollowsTheServiceAndPutsTheCloseButtonWhereTheAdTakesThePress) {
    Overlay g(0);
    g.e.setScreen({720, 1600});
    g.runFor(3);
    EXPECT_EQ(g.state("banner"), "shown");
    EXPECT_EQ(g.state("interstitial"), "hidden");
    AdManager::instance->tillAd = 1;
    AdManager::instance->tryAd();
    ASSERT_TRUE(g.service.shown().any);
    g.runFor(1);
    EXPECT_EQ(g.state("interstitial"), "shown");
    EXPECT_EQ(g.state("banner"), "gone") << "a full-screen ad covers the banner";
    EXPECT_EQ(g.state("close"), "hidden") << "not in the first two seconds";
    g.runFor(1.6);  // in, and done popping
    ASSERT_EQ(g.state("close"), "shown");
    UiBox box;
    ASSERT_TRUE(UiLayer::of(g.e).boxOf(*g.e.findByName("close"), box));
    ScreenScale k = referenceScale(g.e.screen());
    EXPECT_NEAR(box.x, ads::Ads::kCloseX * k.x, 0.5f);
    EXPECT_NEAR(box.y, ads::Ads::kCloseY * k.y, 0.5f);
    EXPECT_NEAR(box.w, ads::Ads::kCloseSize * k.x, 0.5f);
    EXPECT_NEAR(box.h, ads::Ads::kCloseSize * k.y, 0.5f);
    // A tap in the middle of the drawn button closes the ad.
    g.in.feedTouch(0, input::TouchPhase::Began, box.cx(), box.cy());
    g.e.frame(1.f / 60);
    g.in.feedTouch(0, input::TouchPhase::Ended, box.cx(), box.cy());
    g.runFor(0.5);
    EXPECT_FALSE(g.service.shown().any);
    EXPECT_EQ(g.state("interstitial"), "gone");
    EXPECT_EQ(g.state("close"), "hidden");
    EXPECT_EQ(g.state("banner"), "shown");
}

// The rewarded video counts its whole seconds down and empties its ring.
TEST(AdOverlay, TheVideoCountsItsSecondsDown) {
    Overlay g(1);
    g.service.loadRewarded(AdManager::instance->rewardedID);
    g.runFor(3);  // the video has loaded
    ASSERT_TRUE(g.service.rewardedLoaded());
    float length = g.service.service().settings().videoSeconds;
    g.service.showRewarded();
    g.runFor(0.5);
    EXPECT_EQ(g.state("video"), "shown");
    EXPECT_EQ(g.seconds(), std::to_string(int(std::ceil(length - 0.5f))));
    g.runFor(4);
    EXPECT_EQ(g.seconds(), std::to_string(int(std::ceil(length - 4.5f))));
    float fill = g.e.findByName("ring")->getComponent<UiImage>()->fill;
    EXPECT_NEAR(fill, (length - 4.5f) / length, 0.05f);
    EXPECT_TRUE(g.service.close());
    g.runFor(0.5);
    EXPECT_EQ(g.state("video"), "gone");
}
