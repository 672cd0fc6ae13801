// The ship's lives, invincibility, death sequence, revive and shield flag.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "platform/prefs/prefs.h"
#include "ship_world.h"

using namespace sky;
using sky::test::ShipWorld;

namespace {

// A store that lets a test look at the game at the moment of each write.
class WatchedPrefs final : public Prefs {
public:
    std::function<void(std::string_view, int32_t)> onWrite;
    int32_t getInt(std::string_view key) const override { return inner_.getInt(key); }
    bool contains(std::string_view key) const override { return inner_.contains(key); }
    void setInt(std::string_view key, int32_t v) override {
        inner_.setInt(key, v);
        if (onWrite) onWrite(key, v);
    }
    void flush() override {}

private:
    MemoryPrefs inner_;
};

struct PlayerTest : ::testing::Test {
    WatchedPrefs prefs;  // outlives the engine
    ShipWorld w;
    void SetUp() override {
        w.e.setPrefs(&prefs);
        w.frames();  // start hooks
    }
    bool shipOff() const {
        return !w.mesh->enabled && !w.box->enabled && !w.pin->enabled && !w.attack->enabled &&
               !w.bubble->activeSelf();
    }
};

}  // namespace

TEST(PlayerStart, PlacesTheShipAtItsStartHeightAndGivesItsLives) {
    ShipWorld w;  // a ship placed elsewhere by the scene goes to its start height
    w.player->defaultY = -2;
    w.player->livesAtStart = 5;
    w.ship->setPosition({3, 1, 0});
    w.frames();
    EXPECT_EQ(w.ship->position(), (Vec3{0, -2, 0}));
    EXPECT_EQ(w.player->lives, 5);
    EXPECT_EQ(Player::instance.get(), w.player);
}

TEST_F(PlayerTest, TheThirdLifeLossDestroysTheShipAndTheFirstTwoShowNothing) {
    ASSERT_EQ(w.player->lives, 3);
    w.player->loseLife();
    w.player->loseLife();
    EXPECT_EQ(w.player->lives, 1);
    EXPECT_FALSE(w.gm->GameOver());
    EXPECT_EQ(w.scatters(), 0u);  // no debris
    EXPECT_FALSE(w.player->invincible);
    EXPECT_TRUE(w.mesh->enabled && w.pin->enabled && w.attack->enabled);
    EXPECT_EQ(prefs.getInt("games"), 0);

    w.player->loseLife();
    EXPECT_EQ(w.player->lives, 0);
    EXPECT_TRUE(w.gm->GameOver());
    EXPECT_EQ(prefs.getInt("games"), 1);
    EXPECT_TRUE(shipOff());
    EXPECT_TRUE(w.ctl->enabled);  // the movement stays on
}

TEST_F(PlayerTest, DeathSequenceRunsInOrderAndFillsTheFinalScoreBeforeTheWait) {
    prefs.setInt("best", 5);
    w.player->Score(7);
    w.player->lives = 1;
    std::vector<std::string> seen;
    prefs.onWrite = [&](std::string_view key, int32_t v) {
        // what had happened already when each record was written
        seen.push_back(std::string(key) + "=" + std::to_string(v) + (w.gm->GameOver() ? " debris" : "") +
                       (w.pin->enabled ? " input-on" : " input-off"));
    };
    w.player->loseLife();
    // Debris and game over first, then the games played, then the routine's first
    // step (the best score) while the ship is still switched on; the switch-off last.
    EXPECT_EQ(seen, (std::vector<std::string>{"games=1 debris input-on", "best=7 debris input-on"}));
    EXPECT_TRUE(shipOff());
    EXPECT_EQ(w.e.findAll<EnemyDead>().size(), 1u);  // the ship's debris
}

TEST_F(PlayerTest, ThreeSecondsAfterTheDeathComesTheReviveOfferOrTheDeathScreen) {
    struct Case {
        bool revived, videoReady, paused;
        int preDeath, death;
    };
    const Case cases[] = {
        {false, true, false, 1, 0},   // the offer
        {false, false, false, 0, 1},  // never revived, but no video
        {true, true, false, 0, 1},    // a second death: no offer, whatever the video says
        {false, true, true, 1, 0},    // a pause does not hold the wait up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.revived << c.videoReady << c.paused);
        // The offer of an earlier case would run out during this one.
        w.gui->stopAllRoutines();
        w.gui->preDeathScreens = w.gui->deathScreens = 0;
        w.player->revived = c.revived;
        // A fresh load that finds a video, or none, well within the three seconds.
        w.adService.setFill(c.videoReady);
        w.ads->requestRewarded();
        w.player->lives = 1;
        w.player->loseLife();
        if (c.paused) w.gm->pauseGame();
        w.runFor(2.95);
        EXPECT_EQ(w.gui->preDeathScreens + w.gui->deathScreens, 0);
        w.runFor(0.1);
        EXPECT_EQ(w.gui->preDeathScreens, c.preDeath);
        EXPECT_EQ(w.gui->deathScreens, c.death);
        if (c.paused) w.gm->unPauseGame();
        w.player->enablePlayer();
    }
}

TEST_F(PlayerTest, TheFinalScoreShowsANewBestAtOnce) {
    prefs.setInt("best", 5);
    w.player->Score(9);
    EXPECT_EQ(w.gui->scoreShown, 9);
    w.player->lives = 1;
    w.player->loseLife();
    EXPECT_EQ(w.gui->finalScoreShown, 9);
    EXPECT_EQ(w.gui->bestScoreShown, 9);
    prefs.setInt("best", 20);
    w.player->Score(3);
    w.player->lives = 1;
    w.player->loseLife();
    EXPECT_EQ(w.gui->finalScoreShown, 3);
    EXPECT_EQ(w.gui->bestScoreShown, 20);
}

TEST_F(PlayerTest, ALifeLossWhileInvincibleChangesNothing) {
    w.player->invincibleTime(3);
    EXPECT_TRUE(w.player->Invincible());
    w.player->loseLife();
    w.player->lives = 1;
    w.player->loseLife();
    EXPECT_EQ(w.player->lives, 1);
    EXPECT_FALSE(w.gm->GameOver());
}

TEST_F(PlayerTest, OverlappingInvincibilityEndsWithTheFirstRun) {
    double t0 = w.e.time();
    w.player->invincibleTime(3);
    w.runFor(1);
    w.player->invincibleTime(3);  // would last to t0 + 4
    w.runFor(1.9);
    EXPECT_TRUE(w.player->Invincible());
    w.runFor(0.15);  // past t0 + 3: the first run clears the flag
    EXPECT_GT(w.e.time(), t0 + 3);
    EXPECT_FALSE(w.player->Invincible());
    w.player->loseLife();
    EXPECT_EQ(w.player->lives, 2);
    w.runFor(1.5);  // the second run ends and clears it again
    EXPECT_FALSE(w.player->Invincible());
}

TEST_F(PlayerTest, OnlyEnemiesHurtTheShipByCollision) {
    for (const char* tag : {"bulletEnemy", "point", "bullet", ""}) {
        GameObject* o = w.e.create(tag);
        o->tag = tag;
        w.e.dispatchCollision(*w.ship, *o);
    }
    EXPECT_EQ(w.player->lives, 3);
    GameObject* cube = w.e.create("cube");
    cube->tag = "enemy";
    w.e.dispatchCollision(*w.ship, *cube);
    EXPECT_EQ(w.player->lives, 2);
}

TEST_F(PlayerTest, ReviveResetsTheDragAndTheNextLossIsFatalWithoutNewLives) {
    for (int i = 0; i < 3; ++i) w.player->loseLife();
    ASSERT_TRUE(shipOff());
    w.runFor(3.2);  // the death screen comes and goes by
    w.gm->revivePlayer();
    EXPECT_TRUE(w.player->Revived());
    EXPECT_EQ(prefs.getInt("games"), 0);  // the revive takes the game back
    EXPECT_TRUE(w.mesh->enabled && w.box->enabled && w.pin->enabled && w.attack->enabled);
    EXPECT_FALSE(w.bubble->activeSelf());  // not brought back by the revive
    const Vec3 revive{0, -4, 0};
    EXPECT_EQ(w.pin->TouchPos(), revive);
    EXPECT_EQ(w.pin->TouchStartPos(), revive);
    EXPECT_EQ(w.ctl->moveStartPos, revive);
    EXPECT_EQ(w.ctl->destination, revive);

    w.frames();  // paused for the get-ready countdown, but the clamp acts
    EXPECT_TRUE(w.gm->Paused());
    EXPECT_EQ(w.ship->position(), (Vec3{0, -3, 0}));
    w.runFor(5.1);  // countdown over: unpaused and invincible for 3 s
    EXPECT_FALSE(w.gm->Paused());
    EXPECT_TRUE(w.player->Invincible());
    EXPECT_EQ(w.ship->position(), (Vec3{0, -3, 0}));  // resting against the lower edge
    EXPECT_EQ(w.ctl->destination, revive);
    w.player->loseLife();
    EXPECT_EQ(w.player->lives, 0);
    w.runFor(3.1);
    EXPECT_FALSE(w.player->Invincible());

    w.player->loseLife();
    EXPECT_EQ(w.player->lives, -1);
    EXPECT_TRUE(w.gm->GameOver());
    EXPECT_EQ(prefs.getInt("games"), 1);
    EXPECT_TRUE(shipOff());
}

TEST_F(PlayerTest, ShieldFlagDrivesTheAnimationAndTheBubble) {
    std::ostringstream trace;
    w.e.trace().setSink(&trace);
    w.player->setShieldActive(false);  // none active: the flag is still set
    EXPECT_NE(trace.str().find("\"flag\":\"shield\",\"value\":false"), std::string::npos) << trace.str();
    EXPECT_FALSE(w.player->ShieldActive());
    w.player->setShieldActive(true);
    EXPECT_TRUE(w.player->ShieldActive());
    EXPECT_TRUE(w.anim->getBool("shield"));
    EXPECT_TRUE(w.bubble->activeSelf());
    // The flag does not protect: the bubble absorbs what touches it.
    w.player->loseLife();
    EXPECT_EQ(w.player->lives, 2);
    w.player->setShieldActive(false);
    EXPECT_FALSE(w.bubble->activeSelf());
    w.e.trace().setSink(nullptr);
}

TEST_F(PlayerTest, ScoreAddsRewardsAndShowsThemWhereTheEnemyDied) {
    auto* cube = sky::test::makeEnemy(w.e, {1, 5, 0});
    w.player->addScore(3, *cube);
    cube->gameObject()->setPosition({2, 4, 0});
    w.player->addScore(2, *cube);
    EXPECT_EQ(w.player->Score(), 5);
    EXPECT_EQ(w.gui->rewardTextShown, 2);
    EXPECT_EQ(w.gui->rewardTextAt, (Vec3{2, 4, 0}));
    EXPECT_EQ(w.gui->scoreShown, 5);
    w.player->Score(11);
    EXPECT_EQ(w.player->score, 11);
    // A reward at the end of the int range (tuning data may give one) stops the
    // score there instead of wrapping it negative at the second kill.
    w.player->addScore(2147483647, *cube);
    w.player->addScore(2147483647, *cube);
    EXPECT_EQ(w.player->Score(), 2147483647);
    EXPECT_EQ(w.gui->scoreShown, 2147483647);
}
