#include <gtest/gtest.h>

#include <algorithm>

#include "ads/ad_manager.h"
#include "frontend/audio_manager.h"
#include "game/game_manager.h"
#include "game/scene_loader.h"
#include "platform/anim/animator.h"
#include "platform/data/game_data.h"
#include "platform/ui/ui_layer.h"
#include "../support/shipped_game.h"

using namespace sky;

namespace {

struct Fades : test::ShippedGame {
    using ShippedGame::ShippedGame;
    SceneLoader& loader() { return *SceneLoader::instance; }
    SceneTransition& transition() { return *loader().transition; }
    Animator& animator() { return *transition().animator; }
    int tillAd() { return AdManager::instance->tillAd; }
    float cover() { return e.findByName("fade")->getComponent<UiRect>()->opacity; }
    void runFor(double seconds) {
        double end = e.time() + seconds - 1e-9;
        while (e.time() < end) e.frame(1.f / 60);
    }
};

}  // namespace

// With the shipped data: the managers that survive scene loads stay single, while
// the game scene's own manager is replaced by a fresh one on a restart, and the
// restart goes through the whole fade and counts toward the interstitial.
TEST(SceneFlow, RestartFadesCountsAndKeepsSurvivorsSingle) {
    Fades g;
    AudioManager* audio = AudioManager::instance.get();
    SceneLoader* loader = SceneLoader::instance.get();
    GameManager* gm = GameManager::instance.get();
    ASSERT_TRUE(audio && loader && gm);
    uint64_t firstManager = gm->gameObject()->id();
    int till = g.tillAd();
    gm->pauseGame();
    gm->restart();
    g.runFor(0.2);
    EXPECT_EQ(GameManager::instance->gameObject()->id(), firstManager) << "the old scene stays while it fades out";
    EXPECT_EQ(g.animator().currentState(), "out");
    g.runFor(0.3);
    EXPECT_EQ(g.tillAd(), till - 1);
    EXPECT_EQ(g.animator().currentState(), "in");
    g.runFor(1);
    EXPECT_EQ(g.animator().currentState(), "clear");
    EXPECT_FLOAT_EQ(g.cover(), 0);
    EXPECT_EQ(g.e.findAll<AudioManager>().size(), 1u);
    EXPECT_EQ(g.e.findAll<SceneLoader>().size(), 1u);
    EXPECT_EQ(g.e.findAll<AdManager>().size(), 1u);
    EXPECT_EQ(AudioManager::instance.get(), audio);
    EXPECT_EQ(SceneLoader::instance.get(), loader);
    ASSERT_TRUE(GameManager::instance);
    EXPECT_NE(GameManager::instance->gameObject()->id(), firstManager);
    EXPECT_FALSE(GameManager::instance->Paused());  // a fresh manager, fields at their defaults
    EXPECT_EQ(g.e.sceneIndex(), 1);
}

// The back key pressed twice: both requests wait for the one fade-out and run,
// in order, once the screen is covered; each counts toward the interstitial.
TEST(SceneFlow, TwoRequestsBeforeOneFadeOutEndsBothRunWhenItEnds) {
    Fades g;
    int till = g.tillAd();
    g.loader().loadScene(0);
    g.e.frame(1.f / 60);
    g.loader().loadEndless();
    EXPECT_EQ(g.transition().OnTransitionDone.subscriberCount(), 2u);
    g.runFor(0.3);
    EXPECT_EQ(g.tillAd(), till) << "nothing is counted before the screen is covered";
    EXPECT_EQ(g.e.sceneIndex(), 1);
    EXPECT_GT(g.cover(), 0.3f);
    g.runFor(0.2);
    EXPECT_EQ(g.tillAd(), till - 2);
    EXPECT_EQ(g.transition().OnTransitionDone.subscriberCount(), 0u);
    EXPECT_EQ(g.e.sceneIndex(), 1) << "the later request's scene is the one left loaded";
    g.runFor(1);
    EXPECT_EQ(g.animator().currentState(), "clear") << "one fade-in, not a second fade-out";
    EXPECT_TRUE(g.animator().pendingTriggers().empty());
    EXPECT_FLOAT_EQ(g.cover(), 0);
}

// A request made once TransitionDone has run waits for the fade-out its own call
// starts, during the fade-in or right after it.
TEST(SceneFlow, ARequestAfterTransitionDoneWaitsForItsOwnFadeOut) {
    for (double after : {0.0, 0.15, 1.0}) {
        SCOPED_TRACE(after);
        Fades g;
        int till = g.tillAd();
        g.loader().loadScene(0);
        while (g.tillAd() == till) g.e.frame(1.f / 60);  // TransitionDone ran in this frame
        g.runFor(after);
        g.loader().loadEndless();
        EXPECT_EQ(g.transition().OnTransitionDone.subscriberCount(), 1u);
        g.runFor(0.1);
        EXPECT_EQ(g.tillAd(), till - 1);
        EXPECT_EQ(g.e.sceneIndex(), 0);
        g.runFor(0.5);
        EXPECT_EQ(g.tillAd(), till - 2);
        EXPECT_EQ(g.e.sceneIndex(), 1);
        g.runFor(1);
        EXPECT_EQ(g.animator().currentState(), "clear");
    }
}

// With nothing pending (the application's start, or a fade-in calling it too)
// TransitionDone changes nothing.
TEST(SceneFlow, TransitionDoneWithNothingPendingDoesNothing) {
    Fades g;
    int till = g.tillAd();
    uint64_t manager = GameManager::instance->gameObject()->id();
    g.transition().TransitionDone();
    g.runFor(1);
    EXPECT_EQ(g.tillAd(), till);
    EXPECT_EQ(GameManager::instance->gameObject()->id(), manager) << "no scene was loaded";
    EXPECT_EQ(g.animator().currentState(), "clear");
    EXPECT_TRUE(g.animator().pendingTriggers().empty());
}

// The overlay that survives the load lies over everything the new scene brings.
TEST(SceneFlow, TheFadeCoversTheNewScene) {
    Fades g;
    g.loader().loadScene(1);
    g.runFor(0.5);  // loaded, the fade-in just begun
    ASSERT_GT(g.cover(), 0.9f);
    std::vector<UiPlaced> all = UiLayer::of(g.e).layout();
    GameObject* fade = g.e.findByName("fade");
    auto at = std::find_if(all.begin(), all.end(), [&](const UiPlaced& p) { return p.element->gameObject() == fade; });
    ASSERT_NE(at, all.end());
    for (auto it = at + 1; it != all.end(); ++it)
        EXPECT_EQ(it->element->gameObject()->root(), fade->root()) << it->element->gameObject()->name;
    EXPECT_NE(g.e.findByName("Canvas"), nullptr);
}
