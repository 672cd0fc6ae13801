/*
 * Checks the game manager's rules for pausing, reviving, the cycling background colour, stored
 * records and spawned debris. The scene is built in code from just the objects the manager works
 * with, and its default objects are not started until a test runs a frame. Tests that depend on
 * start hooks therefore run one first, while others call the manager directly. Results are read
 * from the manager, the HUD, the player, the camera and the store, and a text trace shows whether
 * a record was written or debris spawned.
 */
#include <gtest/gtest.h>

#include <climits>

#include "enemies/enemy_dead.h"
#include "frontend/audio_manager.h"
#include "game/game_manager.h"
#include "hud/gui_script.h"
#include "platform/prefs/prefs.h"
#include "player/player.h"

using namespace sky;

namespace {

// A small game scene: camera, manager, HUD, ship, and the debris template.
struct GameScene : ::testing::Test {
    Engine e;
    MemoryPrefs store;
    std::ostringstream trace;
    GameManager* gm = nullptr;
    Camera* cam = nullptr;
    GUIscript* gui = nullptr;
    Player* player = nullptr;

    void SetUp() override {
        e.setPrefs(&store);
        e.trace().setSink(&trace);
        auto* camObj = e.create("Main Camera");
        // The tag marks this camera as the main one, the one whose background the manager
        // recolours.
        camObj->tag = "MainCamera";
        cam = camObj->addComponent<Camera>();
        camObj->addComponent<PostProcessing>();
        auto* debris = e.createPrototype("enemyDead");
        debris->addComponent<EnemyDead>();
        // The template has to be registered before findTemplate below can return it under this
        // name.
        e.addTemplate({debris->ref(), "enemyDead"});
        gui = e.create("Canvas")->addComponent<GUIscript>();
        player = e.create("Player")->addComponent<Player>();
        gm = e.create("GameManager")->addComponent<GameManager>();
        gm->enemyDead = e.findTemplate("enemyDead");
        // Enemy and player debris share one template here, as the tests look at what the manager
        // does with it and not at its shape.
        gm->playerDead = e.findTemplate("enemyDead");
    }
    void frames(int n, float dt = 1.f / 60) {
        for (int i = 0; i < n; ++i) e.frame(dt);
    }
};

// A bare component that gives an event subscription an owner whose life the test controls, and a
// place to note what the callbacks saw.
class PauseProbe : public ComponentOf<PauseProbe> {
public:
    static constexpr const char* kKind = "PauseProbe";
    std::vector<std::string> seen;
};

}  // namespace

TEST_F(GameScene, PauseEventsFireAfterTheFlagChanges) {
    auto* probe = e.create("probe")->addComponent<PauseProbe>();
    // The flag is read inside the callback, so the noted text tells whether it had already changed
    // when the event was raised.
    gm->OnGamePaused.subscribe(probe, [&] { probe->seen.push_back(gm->Paused() ? "paused:true" : "paused:false"); });
    gm->OnGameUnPaused.subscribe(probe, [&] { probe->seen.push_back(gm->Paused() ? "unpaused:true" : "unpaused:false"); });

    gm->unPauseGame();  // not paused: still hides the screen, clears and raises
    gm->pauseGame();
    EXPECT_TRUE(gui->pauseShown);
    gm->pauseGame(false);  // pausing twice raises twice; no screen asked this time
    gm->unPauseGame();
    EXPECT_FALSE(gui->pauseShown);
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"unpaused:false", "paused:true", "paused:true", "unpaused:false"}));
}

TEST_F(GameScene, StaleSubscribersAreSkippedAndLiveOnesStillCalled) {
    int live = 0;
    for (int i = 0; i < 4; ++i) {
        auto* p = e.create("enemy")->addComponent<PauseProbe>();
        gm->OnGamePaused.subscribe(p, [&live] { ++live; });
        // Objects 0 and 2 go and 1 and 3 stay, so live and stale subscribers alternate. Skipping a
        // stale one must not end the walk or pass over its neighbour, which leaves two calls.
        if (i % 2 == 0) e.destroy(p->gameObject());
    }
    // Destruction completes at the end of a frame, so the subscribers are really gone before the
    // event is raised.
    frames(1);
    gm->pauseGame();
    EXPECT_EQ(live, 2);
}

TEST_F(GameScene, ReviveRunsTheCountdownThenUnpausesWithInvincibility) {
    // A starting count of 4 makes the step back to 3 visible: reviving takes the lost game out of
    // the count again.
    store.setInt("games", 4);
    frames(1);
    gm->GameOver(true);
    gm->revivePlayer();
    EXPECT_FALSE(gm->GameOver());
    EXPECT_TRUE(gm->Paused());
    EXPECT_FALSE(gui->pauseShown);  // paused without the pause screen
    EXPECT_TRUE(gm->getReady);
    EXPECT_TRUE(gui->getReadyShown);
    EXPECT_TRUE(player->Revived());
    EXPECT_EQ(player->gameObject()->position(), (Vec3{0, -4, 0}));
    EXPECT_EQ(store.getInt("games"), 3);

    // The countdown lasts 5 s, or 300 frames. After 299 it must still run, and two more carry it
    // past the end with room for rounding.
    frames(5 * 60 - 1);
    EXPECT_TRUE(gm->Paused());
    EXPECT_GT(gui->getReadyValue, 0.f);
    frames(2);
    EXPECT_FALSE(gm->Paused());
    EXPECT_FALSE(gm->getReady);
    EXPECT_FALSE(gui->getReadyShown);
    EXPECT_LE(gui->getReadyValue, 0.f);
    EXPECT_TRUE(player->Invincible());
}

TEST_F(GameScene, ZeroCountdownCompletesInTheFirstTick) {
    gm->getReadyTimerMax = 0;
    // Runs the start hooks first, so the next frame is the first tick of the countdown itself.
    frames(1);
    gm->revivePlayer();
    frames(1);
    EXPECT_FALSE(gm->Paused());
    EXPECT_FALSE(gui->getReadyShown);
    // A comparison with NaN is false, so this also fails if a division by the zero length reached
    // the HUD.
    EXPECT_LE(gui->getReadyValue, 0.f);
    EXPECT_TRUE(player->Invincible());
}

TEST_F(GameScene, HueWrapsOnlyAboveOneAndRestartsAtZero) {
    frames(1);
    // At speed 1 the hue advances by the frame time, which lets the table give its steps directly
    // as dt.
    gm->camColorSpeed = 1;
    struct Case { float h, dt, expect; };
    const Case cases[] = {
        {0.5f, 0.5f, 1.0f},   // reaches exactly 1: stays for this frame
        {0.9f, 0.2f, 0.0f},   // passes 1: exactly 0, not 0.1
        {0.0f, 0.25f, 0.25f}, // carries on from 0 after a wrap
    };
    for (const auto& c : cases) {
        // Set after the start hook has run, because that hook writes h itself.
        gm->h = c.h;
        e.frame(c.dt);
        EXPECT_FLOAT_EQ(gm->h, c.expect) << "from " << c.h << " by " << c.dt;
    }
}

TEST_F(GameScene, SaturationAndValueCreepTowardTheirLimits) {
    // The cap of 0.8 lies below the 0.9 given to the colour next, so saturation has no room to
    // rise.
    gm->camColorSpeed = 0.5f;
    gm->camMaxSaturation = 0.8f;
    // already saturated enough and dark enough: only the hue moves
    cam->backgroundColor = hsvToRgb(0.2f, 0.9f, 0.4f);
    frames(1);  // start hook sets h = 0.5, then the first tick
    Hsv before = rgbToHsv(cam->backgroundColor);
    frames(1);
    // The colour is stored as RGB, so hue, saturation and value come back through a conversion
    // with small rounding errors; hence the tolerances.
    Hsv after = rgbToHsv(cam->backgroundColor);
    EXPECT_NEAR(after.s, before.s, 1e-5);
    EXPECT_NEAR(after.v, before.v, 1e-5);
    EXPECT_NEAR(after.h - before.h, 0.5f / 60, 1e-4);

    // pale and bright: saturation rises, value falls, by one step each
    cam->backgroundColor = hsvToRgb(0.2f, 0.1f, 0.9f);
    frames(1);
    // At speed 0.5 a frame adds 0.5 / 60 to saturation, 0.1 to about 0.1083, and takes half as
    // much from value, 0.9 to about 0.8958.
    Hsv next = rgbToHsv(cam->backgroundColor);
    EXPECT_NEAR(next.s, 0.1f + 0.5f / 60, 1e-4);
    EXPECT_NEAR(next.v, 0.9f - 0.25f / 60, 1e-4);
    EXPECT_EQ(cam->backgroundColor.a, 1.f);
}

TEST_F(GameScene, ColourCycleRunsWhilePausedAndOver) {
    frames(1);
    gm->pauseGame();
    gm->GameOver(true);
    Color c = cam->backgroundColor;
    frames(10);
    EXPECT_NE(cam->backgroundColor, c);
}

TEST_F(GameScene, LowGraphicsSwitchesPostProcessingOff) {
    auto* audio = e.create("AudioManager")->addComponent<AudioManager>();
    // Set before the first frame, since the manager applies the flag to the camera when it starts.
    audio->PP(false);
    frames(1);
    EXPECT_FALSE(cam->gameObject()->getComponent<PostProcessing>()->enabled);
    // The static instance would otherwise outlive this test's engine and be found by the next
    // test.
    AudioManager::instance = nullptr;
}

TEST_F(GameScene, BestRecordsAreRunningMaxima) {
    struct Case { int stored; int value; int expect; bool writes; };
    const Case cases[] = {
        {0, 0, 0, false},    // fresh store, score 0: nothing written
        {10, 10, 10, false}, // equal to the best: nothing written
        {10, 9, 10, false},
        {10, 11, 11, true},
        {-5, -1, -1, true},  // a stored value out of range is used as it is
    };
    for (const auto& c : cases) {
        for (const char* key : {"best", "streak"}) {
            MemoryPrefs fresh;
            // A 0 in the table stands for a missing key, which reads as 0 too.
            if (c.stored != 0) fresh.setInt(key, c.stored);
            e.setPrefs(&fresh);
            // Emptied before the call, so a "pref" entry found afterwards can come just from this
            // check. The value alone could not tell a skipped write from writing the same number
            // again.
            trace.str("");
            if (std::string(key) == "best") gm->checkBestScore(c.value);
            else gm->checkBestStreak(c.value);
            EXPECT_EQ(fresh.getInt(key), c.expect) << key << " " << c.stored << " vs " << c.value;
            EXPECT_EQ(trace.str().find("\"pref\"") != std::string::npos, c.writes) << key << " " << c.value;
        }
    }
    // The stores used in the loop are gone by now, so the engine is pointed back at one that still
    // exists.
    e.setPrefs(&store);
}

TEST_F(GameScene, CountersAndARevivedGameCountOnce) {
    gm->incrementCubesDestroyed();
    gm->incrementCubesDestroyed();
    EXPECT_EQ(store.getInt("cubes"), 2);
    gm->incrementGamesPlayed();  // the death
    // The frame runs the start hooks before the revive, which needs the player and the HUD.
    frames(1);
    gm->revivePlayer();          // takes it back
    EXPECT_EQ(store.getInt("games"), 0);
    gm->incrementGamesPlayed();  // the second death
    EXPECT_EQ(store.getInt("games"), 1);

    // One more than the largest 32-bit value does not fit, so the counter has to stop there.
    store.setInt("cubes", INT32_MAX);
    gm->incrementCubesDestroyed();
    EXPECT_EQ(store.getInt("cubes"), INT32_MAX);  // held at the top, not wrapped negative
}

TEST_F(GameScene, BulletScatterIsSmallShortLivedDebrisSetUpBeforeStart) {
    render::Material m;
    m.color = {1, 0.5f, 0, 1};
    gm->spawnBulletScatter({1, 2, 0}, m);
    auto all = e.findAll<EnemyDead>();
    // Stops the test before all[0] is read if nothing was spawned.
    ASSERT_EQ(all.size(), 1u);
    EnemyDead* d = all[0];
    // No frame has run since the spawn, so the values checked below are in place before the
    // debris' start hook reads them.
    EXPECT_FALSE(d->started());
    EXPECT_EQ(d->gameObject()->localScale, (Vec3{0.33f, 0.33f, 0.33f}));
    EXPECT_EQ(d->lifeTimeMax, 2.f);
    EXPECT_EQ(d->persistence, 0.25f);
    EXPECT_EQ(d->material.color, m.color);
    EXPECT_EQ(d->gameObject()->position(), (Vec3{1, 2, 0}));
}

TEST_F(GameScene, PlayerDebrisEndsTheGame) {
    gm->spawnPlayerDead({0, -3, 0}, Quat::identity());
    // Spawning the player's debris is itself what ends the game; no separate call sets the flag.
    EXPECT_TRUE(gm->GameOver());
    EXPECT_NE(trace.str().find("\"spawn\""), std::string::npos);
}

TEST_F(GameScene, InstanceIsTheFirstLiveManager) {
    // The fixture's own manager already holds the instance, so it is cleared to let the first new
    // one claim it.
    GameManager::instance = nullptr;
    auto* first = e.create("a")->addComponent<GameManager>();
    auto* second = e.create("b")->addComponent<GameManager>();
    EXPECT_EQ(GameManager::instance.get(), first);
    e.destroy(first->gameObject());
    // Completes the destruction without running a tick. The second manager is still alive but does
    // not move up; the instance stays empty until another manager is added, which then claims it.
    e.endOfFrame();
    EXPECT_FALSE(GameManager::instance);  // the old scene's manager counts as empty
    auto* third = e.create("c")->addComponent<GameManager>();
    EXPECT_EQ(GameManager::instance.get(), third);
    (void)second;
}
