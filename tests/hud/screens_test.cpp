// The game screens as the endless scene ships them: the pre-death offer and its
// timer, the death and pause screens, the streak text, the countdown, the music
// and sound switches, pause on focus loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "../support/shipped_game.h"
#include "ads/ad_manager.h"
#include "platform/ads/ads.h"
#include "frontend/audio_manager.h"
#include "game/game_manager.h"
#include "hud/gui_script.h"
#include "player/player.h"

using namespace sky;
using input::TouchPhase;

namespace {

// Every test starts in the endless scene with a rewarded video already loaded. The tests that kill
// the ship need it, because they expect the pre-death offer first and not the death screen at
// once.
struct Screens : ::testing::Test {
    test::ShippedGame g;
    std::ostringstream trace;
    GUIscript* gui = nullptr;
    GameManager* gm = nullptr;
    AdManager* ads = nullptr;

    void SetUp() override {
        g.e.trace().setSink(&trace);
        gui = GUIscript::instance.get();
        gm = GameManager::instance.get();
        ASSERT_TRUE(gui && gm);
        // The simulated advertising service finds every ad asked for: a rewarded
        // video is ready when the ship goes.
        ads = AdManager::instance.get();
        ASSERT_TRUE(ads);
        ads::Ads::of(g.e).setFill(true);
        ads->requestRewarded();
        // Waits at most 600 frames, ten seconds of game time, for the video; the assertion after
        // the loop then stops the test if none came.
        for (int i = 0; i < 600 && !ads->rewardedReady(); ++i) g.e.frame(1.f / 60);
        ASSERT_TRUE(ads->rewardedReady());
    }
    void run(double seconds) {
        double until = g.e.time() + seconds;
        while (g.e.time() < until - 1e-9) g.e.frame(1.f / 60);
    }
    // Looks the Canvas up anew at each call and gives null when the Canvas is not there. The path
    // is relative to the Canvas.
    GameObject* find(const std::string& path) {
        GameObject* canvas = g.e.findByName("Canvas");
        return canvas ? canvas->findChild(path) : nullptr;
    }
    // A finger down and up at the centre of a button, the way a person taps it.
    void tap(const std::string& path) {
        GameObject* o = find(path);
        ASSERT_TRUE(o) << path;
        // The box comes from the current layout, so the tap lands where the button is now. It does
        // not check that the button is shown, which lets a test tap the place of one that is on
        // its way out.
        UiBox b;
        ASSERT_TRUE(UiLayer::of(g.e).boxOf(*o, b)) << path;
        // Both events are fed before a frame runs. The input shows the touch as began in one frame
        // and as ended in the next, so two frames must pass before the tap is complete.
        g.in.feedTouch(0, TouchPhase::Began, b.cx(), b.cy());
        g.in.feedTouch(0, TouchPhase::Ended, b.cx(), b.cy());
        run(2.0 / 60);
    }
    void killShip() {
        Player* p = Player::instance.get();
        ASSERT_TRUE(p);
        // With one life left, a single loseLife is enough to end the ship.
        p->lives = 1;
        p->loseLife();
    }
    static bool has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    // Returns the animator's own history by reference, so a test sees all triggers since the scene
    // was loaded, the oldest first.
    const std::vector<std::string>& triggers(const std::string& path) {
        return find(path)->getComponent<Animator>()->triggerHistory();
    }
};

TEST_F(Screens, ThePreDeathOfferLeftAloneTurnsIntoTheDeathScreenAtEightSeconds) {
    killShip();
    // The offer opens 3 s after the ship is lost. The times below count from that opening, about
    // 0.02 s before this point.
    run(3.02);
    ASSERT_TRUE(has(gui->screensShown(), "pre-death"));
    const std::string skip = "panel_preDeath/card/btn_skipPreDeath";
    EXPECT_EQ(UiLayer::of(g.e).shownButton("btn_skipPreDeath"), nullptr) << "not in before 2.5 s";
    EXPECT_NE(UiLayer::of(g.e).shownButton("btn_revive"), nullptr);
    EXPECT_FALSE(gui->btn_pause->gameObject()->activeSelf());
    // 0.02 + 2.4 = 2.42 s into the offer, just short of the 2.5 s at which the skip button comes
    // in. The next step of 0.15 s reaches 2.57 s.
    run(2.4);
    EXPECT_FALSE(has(triggers(skip), "appear"));
    run(0.15);
    EXPECT_TRUE(has(triggers(skip), "appear"));
    // The trigger only starts the button's animation; half a second later the button counts as
    // shown.
    run(0.5);
    EXPECT_NE(UiLayer::of(g.e).shownButton("btn_skipPreDeath"), nullptr);
    UiImage* timer = gui->skipTimerImg.get();
    ASSERT_TRUE(timer);
    // The ring empties evenly over 8 s. About 3.05 s in, 1 - 3.05 / 8 = 0.62 is left, and the
    // tolerance of 0.02 stands for 0.16 s.
    EXPECT_NEAR(timer->fill, 1 - 3.05f / 8, 0.02f);
    run(4.85);  // 7.9 s after it opened
    EXPECT_EQ(gui->deathScreens, 0);
    // Goes from 7.92 s to 8.04 s, across the end of the offer.
    run(0.12);
    EXPECT_EQ(gui->deathScreens, 1);
    EXPECT_LE(timer->fill, 0.005f) << "empty when the offer runs out";
    EXPECT_TRUE(has(gui->screensShown(), "death"));
    EXPECT_FALSE(has(gui->screensShown(), "pre-death"));
    // Ten more seconds show that the timer that ran out does not open the death screen a second
    // time.
    run(10);
    EXPECT_EQ(gui->deathScreens, 1);
}

TEST_F(Screens, SkipStopsTheTimerAndTheDeathScreenOpensOnce) {
    killShip();
    // 3 s until the offer opens and 3 s more, so that the skip button, which starts to appear at
    // 2.5 s, can be tapped.
    run(3 + 3);
    tap("panel_preDeath/card/btn_skipPreDeath");
    EXPECT_EQ(gui->deathScreens, 1);
    EXPECT_FALSE(gui->preDeathActive);
    tap("panel_preDeath/card/btn_skipPreDeath");  // the offer is on its way out: nothing there now
    // Carries the clock well past the 8 s mark of the offer. A timer still running after the skip
    // would raise the count to 2.
    run(6);
    EXPECT_EQ(gui->deathScreens, 1);
    EXPECT_NE(UiLayer::of(g.e).shownButton("btn_restart"), nullptr);
}

TEST_F(Screens, ReviveAsksForTheVideoAndTheTimerNeverFiresAfterwards) {
    killShip();
    run(3.5);
    tap("panel_preDeath/card/btn_revive");
    EXPECT_TRUE(ads::Ads::of(g.e).shown().any) << "the video is up";
    EXPECT_FALSE(gui->preDeathActive);
    EXPECT_TRUE(gui->txt_streak->enabled);
    // The offer was about half a second old when it was accepted, so 9 s more passes its 8 s
    // limit. The count must stay 0 because accepting stops the timer.
    run(9);
    EXPECT_EQ(gui->deathScreens, 0);
    // The video closed without a reward.
    gui->deathScreen();
    EXPECT_EQ(gui->deathScreens, 1);
    run(9);
    EXPECT_EQ(gui->deathScreens, 1);
}

TEST_F(Screens, AFailedVideoShowsItsPanelWhoseButtonLeadsToTheDeathScreen) {
    killShip();
    run(3.5);
    // Called directly while the offer is still open, so the failure panel has to take over from
    // the offer.
    gui->adFailedToLoad();  // as the advertising manager says when a video could not be had
    run(0.5);
    EXPECT_TRUE(has(gui->screensShown(), "ad-failed"));
    tap("panel_adFailed/card/btn_adFailedOk");
    EXPECT_EQ(gui->deathScreens, 1);
    // The failure panel needs a moment to leave. After that its button no longer counts as shown
    // and the death screen's restart button does.
    run(0.5);
    EXPECT_EQ(UiLayer::of(g.e).shownButton("btn_adFailedOk"), nullptr);
    EXPECT_NE(UiLayer::of(g.e).shownButton("btn_restart"), nullptr);
}

// The steps run in order on one text, so each depends on the state the earlier ones left. Only
// crossing into a streak of 2 and falling back to 0 set a trigger; 3 and 7 just rewrite the text.
// A streak of 1 changes nothing, either before the text has come in or after it has gone out.
TEST_F(Screens, TheStreakTextComesInAtTwoIsRewrittenAfterAndGoesOutAtZero) {
    UiText* txt = gui->txt_streak.get();
    // A copy, because the text itself is rewritten in the steps below.
    const std::string start = txt->text;
    struct Step {
        int s;
        std::string text;
        size_t triggers;
        const char* last;
    };
    const Step steps[] = {
        {1, start, 0, ""},
        {2, "STREAK: 2", 1, "appear"},
        {3, "STREAK: 3", 1, "appear"},
        {7, "STREAK: 7", 1, "appear"},
        {0, "STREAK: 7", 2, "disappear"},  // goes out keeping its last text
        {1, "STREAK: 7", 2, "disappear"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.s);
        gui->updateStreak(st.s);
        EXPECT_EQ(txt->text, st.text);
        auto& h = gui->streakAnim->triggerHistory();
        // Fatal on a mismatch, since the steps after it would then compare against a history that
        // is already off.
        ASSERT_EQ(h.size(), st.triggers);
        // The history is empty in the first step, and back() on an empty vector is undefined.
        if (st.triggers) {
            EXPECT_EQ(h.back(), st.last);
        }
    }
}

// Ties go to the even neighbour: 2.5 gives 2 while 3.5 gives 4, and 0.5 gives 0. A value just
// below zero, such as -0.2, must read "0" and not "-0".
TEST(Countdown, RoundsToTheNearestWholeNumberWithTiesToEven) {
    const std::pair<float, const char*> cases[] = {{4.6f, "5"}, {0.5f, "0"}, {2.5f, "2"}, {3.5f, "4"},
                                                   {1.5f, "2"}, {-0.2f, "0"}, {4.4f, "4"}, {5, "5"}};
    for (auto [t, want] : cases) EXPECT_EQ(GUIscript::countdownText(t), want) << t;
}

TEST_F(Screens, HidingThePauseScreenWhenNoneIsUpStillTriggersAndShowsThePauseButton) {
    // No frame runs after this call, so the checks see what the call itself did. The triggers are
    // set even though there is no screen to hide.
    gui->pauseScreen(false);
    EXPECT_EQ(triggers("panel_pause"), std::vector<std::string>{"disappear"});
    for (const ObjRef& b : gui->pauseButtons)
        EXPECT_EQ(b->getComponent<Animator>()->triggerHistory(), std::vector<std::string>{"fadeout"});
    EXPECT_TRUE(gui->btn_pause->gameObject()->activeSelf());
    EXPECT_FALSE(has(gui->screensShown(), "pause"));
}

TEST_F(Screens, ThePauseButtonPausesWithTheScreenAndResumeUnpauses) {
    EXPECT_EQ(UiLayer::of(g.e).shownButton("btn_resume"), nullptr) << "hidden by its resting state";
    tap("topBand/btn_pause");
    EXPECT_TRUE(gm->Paused());
    EXPECT_TRUE(has(gui->screensShown(), "pause"));
    EXPECT_FALSE(gui->btn_pause->gameObject()->activeSelf());
    // The panel fades in while the game is paused, so its animation must not depend on the game's
    // time running. After 0.6 s it has to be fully opaque.
    run(0.6);
    EXPECT_EQ(find("panel_pause")->getComponent<UiRect>()->opacity, 1);
    tap("panel_pause/card/btn_resume");
    EXPECT_FALSE(gm->Paused());
    EXPECT_TRUE(gui->btn_pause->gameObject()->activeSelf());
    EXPECT_NE(trace.str().find(R"("ev":"click")"), std::string::npos);
}

TEST_F(Screens, TheSwitchesShowTheSettingsAndFlipThem) {
    AudioManager* audio = AudioManager::instance.get();
    ASSERT_TRUE(audio);
    UiImage* music = gui->btn_music->gameObject()->getComponent<UiImage>();
    UiImage* sound = gui->btn_sound->gameObject()->getComponent<UiImage>();
    EXPECT_EQ(music->sprite.name, "musicOn");
    EXPECT_EQ(sound->sprite.name, "soundOn");
    tap("topBand/btn_pause");
    // Lets the pause panel finish coming in before its switches are tapped.
    run(0.6);
    tap("panel_pause/card/musicSwitch/btn_music");
    EXPECT_FALSE(audio->Music());
    EXPECT_EQ(music->sprite.name, "musicOff");
    tap("panel_pause/card/soundSwitch/btn_sound");
    EXPECT_FALSE(audio->Sound());
    EXPECT_EQ(sound->sprite.name, "soundOff");
    // The audio manager outlives the scene: a new game shows the settings at once.
    g.e.loadSceneNow(1);
    g.e.frame(1.f / 60);
    // The GUI script is fetched again because gui, music and sound belong to the scene that was
    // just replaced.
    GUIscript* next = GUIscript::instance.get();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->btn_music->gameObject()->getComponent<UiImage>()->sprite.name, "musicOff");
    EXPECT_EQ(next->btn_sound->gameObject()->getComponent<UiImage>()->sprite.name, "soundOff");
}

TEST_F(Screens, LosingFocusPausesOnlyAGameInPlay) {
    input::Input& f = g.in;
    int pauses = 0;
    // Counts pauses as events, because Paused() alone could not tell a second pause from the first
    // one still in force.
    gm->OnGamePaused.subscribe(nullptr, [&] { ++pauses; });
    // The loss is only fed to the input here; the game reacts in the frames that follow.
    f.focusLost();
    run(2.0 / 60);
    EXPECT_TRUE(gm->Paused());
    EXPECT_TRUE(has(gui->screensShown(), "pause"));
    EXPECT_EQ(pauses, 1);
    f.focusGained();
    run(0.5);
    EXPECT_TRUE(gm->Paused()) << "the player resumes, not the focus";
    // Already paused: left as it is.
    f.focusLost();
    run(2.0 / 60);
    EXPECT_EQ(pauses, 1);
    f.focusGained();
    // Resumes by hand, so that the next loss of focus is held back by getReady and not by a pause
    // already in force.
    gm->unPauseGame();
    // In the get-ready countdown or over: left as it is too.
    gm->getReady = true;
    f.focusLost();
    run(2.0 / 60);
    f.focusGained();
    // Cleared before GameOver, so that the last loss of focus is held back by the end of the game
    // alone.
    gm->getReady = false;
    gm->GameOver(true);
    f.focusLost();
    run(2.0 / 60);
    // Still the single pause from the first loss of focus: neither the countdown nor the finished
    // game added one.
    EXPECT_EQ(pauses, 1);
    EXPECT_FALSE(gm->Paused());
    const std::string t = trace.str();
    EXPECT_NE(t.find(R"("ev":"focus","state":"lost")"), std::string::npos);
    EXPECT_NE(t.find(R"("ev":"focus","state":"gained")"), std::string::npos);
}

}  // namespace
