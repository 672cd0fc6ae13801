// The advertising facility in an engine: reports reach the game only at the
// frame's reports step, and a full-screen ad holds the touches and mutes the game.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/ads/ads.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/output.h"
#include "../support/recording_audio.h"
#include "platform/input/input.h"

using namespace sky;
using input::TouchPhase;

namespace {

using Recorder = test::RecordingAudio;

struct Facility : ::testing::Test {
    std::ostringstream trace;
    Engine e;
    Recorder& out = e.install(std::make_unique<Recorder>());
    input::Input& in = input::Input::of(e);
    ads::Ads& service =
        e.install(std::make_unique<ads::Ads>(e, ads::SimulatedSettings{.clock = ads::ServiceClock::GameTime,
                                                                       .seed = 3,
                                                                       .minLatency = 1,
                                                                       .maxLatency = 1}));
    ads::Interstitial inter;
    std::vector<std::string> events;

    void SetUp() override {
        e.trace().setSink(&trace);
        e.setScreen({540, 960});
        service.setFill(true);
        GameObject* owner = e.create("listener");
        auto* probe = owner->addComponent<AudioSource>();
        service.OnRewardedCompleted.subscribe(probe, [this] { events.push_back("completed"); });
        service.OnRewarded.subscribe(probe, [this] { events.push_back("reward"); });
        service.OnRewardedClosed.subscribe(probe, [this] { events.push_back("closed"); });
        service.OnRewardedFailedToLoad.subscribe(probe, [this] { events.push_back("failed"); });
        inter = service.createInterstitial("unit");
        service.load(inter);
        service.loadRewarded("unit");
        runFor(1.05);
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) e.frame(1.f / 60);
    }
    void runFor(double s) {
        double end = e.time() + s - 1e-9;
        while (e.time() < end) frames();
    }
    std::vector<std::string> adLines() {
        std::vector<std::string> out;
        std::istringstream lines(trace.str());
        for (std::string l; std::getline(lines, l);)
            if (l.find("\"ev\":\"ad\"") != std::string::npos) out.push_back(l.substr(l.find("\"op\"")));
        trace.str("");
        return out;
    }
    // A tap at a point of the 540x960 screen, down and up in two frames.
    void tap(float x, float y) {
        in.feedTouch(7, TouchPhase::Began, x, y);
        frames();
        in.feedTouch(7, TouchPhase::Ended, x, y);
        frames();
    }
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(Facility, ReportsAreTracedAndRaisedOnlyAtTheFrameThatHandsThemOver) {
    EXPECT_EQ(adLines(), (Lines{R"("op":"load","kind":"interstitial"})", R"("op":"load","kind":"rewarded"})",
                                R"("op":"loaded","kind":"interstitial"})", R"("op":"loaded","kind":"rewarded"})"}));
    service.showRewarded();
    EXPECT_TRUE(service.watch());
    EXPECT_TRUE(events.empty());  // sent by the worker, but not yet handed over
    frames();
    EXPECT_EQ(events, (Lines{"completed", "reward"}));
    EXPECT_TRUE(service.close());
    EXPECT_EQ(events.size(), 2u);
    frames();
    EXPECT_EQ(events, (Lines{"completed", "reward", "closed"}));
    EXPECT_EQ(adLines(), (Lines{R"("op":"show","kind":"rewarded"})", R"("op":"completed","kind":"rewarded"})",
                                R"("op":"reward","kind":"rewarded"})", R"("op":"closed","kind":"rewarded"})"}));
    service.setFill(false);
    service.loadRewarded("unit");
    runFor(1.05);
    EXPECT_EQ(events.back(), "failed");
}

TEST_F(Facility, AFullScreenAdTakesTheTouchesAndTheBackKeyUntilItsCloseButtonCloseIt) {
    const float cx = ads::Ads::kCloseX + 10, cy = ads::Ads::kCloseY + 10;
    in.feedTouch(1, TouchPhase::Began, 100, 100);  // a finger down before the ad
    frames();
    ASSERT_EQ(in.touchCount(), 1);
    service.show(inter);
    EXPECT_EQ(in.touchCount(), 0);  // from the moment it is up
    tap(cx, cy);                    // the close button is not in yet
    in.feedBack();
    frames();
    EXPECT_FALSE(in.backKeyDown());
    EXPECT_TRUE(service.shown().any);
    runFor(2);
    tap(100, 500);  // away from the button
    EXPECT_TRUE(service.shown().any);
    EXPECT_EQ(in.touchCount(), 0);
    in.feedTouch(2, TouchPhase::Began, cx, cy);  // on the button: closes
    frames();
    EXPECT_FALSE(service.shown().any);
    EXPECT_FALSE(in.overlayHolds());
    // Fingers that were down while the ad was up stay out of the game until they lift.
    EXPECT_EQ(in.touchCount(), 0);
    in.feedTouch(2, TouchPhase::Ended, cx, cy);
    in.feedTouch(1, TouchPhase::Ended, 100, 100);
    frames();
    in.feedTouch(3, TouchPhase::Began, 200, 200);
    frames();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).fingerId, 3);

    // The back key closes a video, and never reaches the game.
    service.showRewarded();
    in.feedBack();
    frames();
    EXPECT_FALSE(in.backKeyDown());
    EXPECT_FALSE(service.shown().any);
    in.feedBack();
    frames();
    EXPECT_TRUE(in.backKeyDown());
}

TEST_F(Facility, TheGameIsSilentWhileAFullScreenAdIsUpAndItsSwitchesCountAgainAfter) {
    GameObject* o = e.create("speaker");
    auto* effects = o->addComponent<AudioSource>();
    frames();
    service.show(inter);
    EXPECT_FALSE(out.effectsOn);
    EXPECT_FALSE(out.musicOn);
    out.played.clear();
    trace.str("");
    effects->playOneShot(AudioClip{"hit"}, 1);
    EXPECT_TRUE(out.played.empty());
    EXPECT_EQ(trace.str().find("\"sound\""), std::string::npos);  // nothing heard, nothing traced
    effects->setEnabled(false);  // the player's own switch, while muted
    runFor(2);
    service.close();
    EXPECT_FALSE(out.effectsOn);  // the switch still says off
    EXPECT_TRUE(out.musicOn);
    effects->setEnabled(true);
    effects->playOneShot(AudioClip{"hit"}, 1);
    EXPECT_EQ(out.played, Lines{"hit"});
}
