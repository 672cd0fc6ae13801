// The floating health and shield bars, the boss bar, the notification line and
// the score pop-ups, in the endless scene as it ships.
#include <gtest/gtest.h>

#include <sstream>

#include "../support/shipped_game.h"
#include "enemies/enemy.h"
#include "hud/gui_script.h"
#include "hud/hp_bar.h"
#include "hud/notifications.h"
#include "platform/render/camera.h"

using namespace sky;

namespace {

// GoogleTest builds a new fixture for each test, so no bar, enemy or clock value carries over from
// one test to the next. The trace goes into a string that a test can search afterwards for events
// and their times.
struct Bars : ::testing::Test {
    test::ShippedGame g;
    GUIscript* gui = nullptr;
    std::ostringstream trace;

    void SetUp() override {
        gui = GUIscript::instance.get();
        // A fatal failure here keeps the test body from running, so the tests can use gui without
        // checking it again.
        ASSERT_TRUE(gui);
        g.e.trace().setSink(&trace);
    }
    void run(double seconds) {
        // Steps whole frames until the engine clock reaches the target, so run(0.04) takes three
        // frames of 1/60 s. The 1e-9 allowed in the loop keeps rounding in the summed frame times
        // from adding one frame more.
        double until = g.e.time() + seconds;
        while (g.e.time() < until - 1e-9) g.e.frame(1.f / 60);
    }
    // A cube standing still on the field, started, with a shield if asked.
    Enemy* cube(Vec3 at, float shield = 0) {
        GameObject* o = g.e.instantiate(g.e.findTemplate("enemy"), at, Quat{});
        auto* e = o->getComponent<Enemy>();
        e->Speed(0);
        // The frame comes before setShield so that the shield goes onto an enemy that has already
        // started.
        g.e.frame(1.f / 60);
        if (shield > 0) e->setShield(shield);
        return e;
    }
    // Keeps the order of liveHpBars. The tests lean on that order: for a shielded enemy, index 0
    // is the health bar and index 1 the shield bar.
    std::vector<hpBar*> barsOf(Enemy* e) {
        std::vector<hpBar*> out;
        for (hpBar* b : gui->liveHpBars())
            if (b->target.get() == e) out.push_back(b);
        return out;
    }
    Vec3 screenAt(Vec3 world) { return gui->screenPointOf(world); }
};

TEST_F(Bars, OneBarWithoutAShieldTwoWithOneThatFollowAtTheirOffsets) {
    Enemy* plain = cube({-3, 8, 0});
    Enemy* shielded = cube({3, 8, 0}, 2);
    gui->createHpBar(plain);
    gui->createHpBar(shielded);
    ASSERT_EQ(barsOf(plain).size(), 1u);
    auto two = barsOf(shielded);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_FALSE(two[0]->trackShield);
    EXPECT_TRUE(two[1]->trackShield);
    // Made at the enemy's own screen point, in their colours.
    Vec3 made = screenAt(shielded->gameObject()->position());
    // No frame has run since createHpBar, so the bar is still at the enemy's own point, without
    // the offset it takes on when it follows.
    EXPECT_NEAR(two[1]->gameObject()->localPosition.x, made.x, 1e-3f);
    EXPECT_NEAR(two[1]->gameObject()->localPosition.y, made.y, 1e-3f);
    EXPECT_EQ(two[0]->fill->color, gui->hpBarColor);
    EXPECT_EQ(two[1]->fill->color, gui->shieldBarColor);
    // From the next physics tick on: 1 and 1.15 world units above the enemy.
    shielded->gameObject()->setPosition({2, 6, 0});
    run(0.04);
    // The enemy now stands at y 6, so the health bar belongs at 6 + 1 = 7 and the shield bar at 6
    // + 1.15 = 7.15.
    Vec3 hp = screenAt(Vec3{2, 7, 0}), sh = screenAt(Vec3{2, 7.15f, 0});
    EXPECT_NEAR(two[0]->gameObject()->localPosition.y, hp.y, 1e-3f);
    EXPECT_NEAR(two[1]->gameObject()->localPosition.y, sh.y, 1e-3f);
    // A larger y is higher on the screen here, so the shield bar lies above the health bar.
    EXPECT_GT(sh.y, hp.y);
    // Drawn snugly above the cube: the bar's box sits over the cube's screen point.
    UiBox box;
    ASSERT_TRUE(UiLayer::of(g.e).boxOf(*two[0]->gameObject(), box));
    Vec3 cubeOnScreen = Camera::main(g.e)->worldToScreenPoint({2, 6, 0});
    EXPECT_NEAR(box.cx(), cubeOnScreen.x, 1);
    EXPECT_GT(box.y, cubeOnScreen.y);
}

TEST_F(Bars, AShieldBarGoesWithTheShieldAndAHealthBarWithItsEnemy) {
    Enemy* e = cube({0, 8, 0}, 2);
    gui->createHpBar(e);
    auto bars = barsOf(e);
    ASSERT_EQ(bars.size(), 2u);
    hpBar *health = bars[0], *shield = bars[1];
    e->loseLife(1);
    // One of two shield points is gone: 1 / 2 = 0.5. The health bar must not move while the shield
    // takes the hit.
    EXPECT_NEAR(shield->fill->fill, 0.5f, 1e-6f);
    EXPECT_EQ(health->fill->fill, 1);
    e->loseLife(1);  // the shield reaches 0: its bar goes, the health bar stays full
    // Checked before the next frame, while the marked object can still be asked. The shield
    // pointer is not used again once that frame has run.
    EXPECT_TRUE(shield->gameObject()->destroyPending());
    EXPECT_FALSE(health->gameObject()->destroyPending());
    EXPECT_EQ(health->fill->fill, 1);
    run(1.0 / 60);
    e->loseLife(1);  // the next hit costs lives
    EXPECT_NEAR(health->fill->fill, (e->LivesMax() - 1) / e->LivesMax(), 1e-6f);
    e->loseLife(1000);
    EXPECT_TRUE(health->gameObject()->destroyPending()) << "in the same step as the death";
    run(1.0 / 60);
    EXPECT_TRUE(gui->liveHpBars().empty());
}

TEST_F(Bars, AShieldGivenAfterTheBarIsMadeGetsNoBarAndClearingRemovesThemAll) {
    Enemy* late = cube({0, 8, 0});
    gui->createHpBar(late);
    late->setShield(3);  // a special wave's shooter is shielded after its bar was made
    // The number of bars is settled when createHpBar runs; a later setShield adds none.
    EXPECT_EQ(barsOf(late).size(), 1u);
    gui->createHpBar(cube({2, 8, 0}, 1));
    // One bar for the late enemy plus a health and a shield bar for the second cube, which had its
    // shield before the call.
    EXPECT_EQ(gui->liveHpBars().size(), 3u);
    gui->clearHpBars();
    EXPECT_TRUE(gui->liveHpBars().empty());
    run(1.0 / 60);
    EXPECT_TRUE(gui->hpBarParent.get() != nullptr) << "the parent itself stays";
    EXPECT_FALSE(gui->hpBarBoss->activeSelf()) << "the boss bar lies elsewhere";
}

// No death is reported on this path, so the bar has to go because its target is gone. Three frames
// are allowed for that.
TEST_F(Bars, ABarWhoseEnemyLeftWithoutDyingGoesToo) {
    Enemy* e = cube({0, 8, 0});
    gui->createHpBar(e);
    g.e.destroy(e->gameObject());  // a boundary wall takes it: no event
    run(0.05);
    EXPECT_TRUE(gui->liveHpBars().empty());
}

TEST_F(Bars, TheBossBarShowsFullAtEveryBossAndHidesAtItsDeath) {
    EXPECT_FALSE(gui->hpBarBoss->activeSelf());
    gui->setHpBarActive(true);
    gui->updateHpFill(0.3f);
    gui->setHpBarActive(false);
    // This update arrives while the bar is hidden and must not bring it back. It also leaves a
    // fill other than 1, so the full bar seen at the end can only come from setHpBarActive(true).
    gui->updateHpFill(-0.1f);
    EXPECT_FALSE(gui->hpBarBoss->activeSelf());
    gui->setHpBarActive(true);  // the next boss
    EXPECT_TRUE(gui->hpBarBoss->activeSelf());
    EXPECT_EQ(gui->hpFillBoss->fill, 1);
}

// The second call comes while the first one's 1.5 s are still running. Each call keeps its own
// wait: the first ends at 0 + 1.5 s, the second at 1 + 1.5 = 2.5 s. One shared, restarted timer
// would leave a single trigger in the trace.
TEST_F(Bars, TwoNotificationsOneSecondApart) {
    Notifications* n = gui->notifications.get();
    ASSERT_TRUE(n);
    double t0 = g.e.time();
    n->showNotification("DAMAGE UP");
    run(1);
    n->showNotification("SHIELD");
    EXPECT_EQ(n->notification->text, "SHIELD");  // replaced at once
    run(2);
    // The "disappear" triggers: 1.5 s after each call.
    std::vector<double> at;
    std::istringstream lines(trace.str());
    // The time is read from the text right after the four characters of "t": in each matching
    // trace line.
    for (std::string l; std::getline(lines, l);)
        if (l.find(R"("name":"notifications","trigger":"disappear")") != std::string::npos)
            at.push_back(std::stod(l.substr(l.find(R"("t":)") + 4)));
    ASSERT_EQ(at.size(), 2u);
    // A wait can only end on a frame, so the time may be off by one frame of 1/60 s.
    EXPECT_NEAR(at[0] - t0, 1.5, 1.0 / 60 + 1e-6);
    EXPECT_NEAR(at[1] - t0, 2.5, 1.0 / 60 + 1e-6);
}

TEST_F(Bars, SeveralKillsInOneFrameMakeOnePopUpEachThatRemovesItself) {
    const std::pair<int, Vec3> kills[] = {{3, {-2, 5, 0}}, {1, {0, 6, 0}}, {5, {2, 4, 0}}};
    // All three are spawned with no frame in between, so a pop-up that was shared or reused would
    // show up in the count below.
    for (auto& [score, at] : kills) gui->spawnScoreRewardText(score, at);
    std::vector<ScoreRewardText*> pops = gui->gameObject()->getComponentsInChildren<ScoreRewardText>();
    ASSERT_EQ(pops.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pops[i]->txt->text, "+" + std::to_string(kills[i].first));
        // Each pop-up starts one world unit above its kill: the first, at (-2, 5, 0), is expected
        // at the screen point of (-2, 6, 0).
        Vec3 want = gui->screenPointOf(kills[i].second + Vec3{0, 1, 0});
        EXPECT_NEAR(pops[i]->gameObject()->localPosition.x, want.x, 1e-3f);
        EXPECT_NEAR(pops[i]->gameObject()->localPosition.y, want.y, 1e-3f);
    }
    run(0.5);
    EXPECT_EQ(gui->gameObject()->getComponentsInChildren<ScoreRewardText>().size(), 3u);
    // 0.5 + 0.6 = 1.1 s after the spawn. The pop-ups have to outlast the first mark and be gone by
    // the second.
    run(0.6);
    EXPECT_TRUE(gui->gameObject()->getComponentsInChildren<ScoreRewardText>().empty()) << "their clip ends them";
}

}  // namespace
