// The ship's touch input: UI touches, drag starts, phases, fingers, back key.
#include <gtest/gtest.h>

#include "platform/ui/ui_layer.h"
#include "ship_world.h"

using namespace sky;
using input::TouchPhase;
using sky::test::ShipWorld;

namespace {
struct Touch : ::testing::Test {
    ShipWorld w;
    int dragStarts = 0;
    void SetUp() override {
        w.frames();
        w.pin->TouchStarted.subscribe(nullptr, [this] { ++dragStarts; });
        // A pause button in the top right corner: (440, 860) to (540, 960).
        GameObject* pause = w.e.create("btn_pause");
        auto* r = pause->addComponent<UiRect>();
        UiAnchor::byName("top-right", r->anchor);
        r->width = r->height = 100;
        pause->addComponent<UiImage>();
        pause->addComponent<UiButton>();
        w.attack->shotSpeed = 0;  // a volley in every frame that asks for one
    }
    void feedScreen(TouchPhase ph, float x, float y, int finger = 0) { w.in.feedTouch(finger, ph, x, y); }
    // World point of the field under a screen pixel, as the input sees it.
    Vec3 fieldAt(float x, float y) { return w.cam->screenToWorldPoint({x, y, PlayerInput::kTouchDepth}); }
    static void near(Vec3 a, Vec3 b) {
        EXPECT_NEAR(a.x, b.x, 1e-3f);
        EXPECT_NEAR(a.y, b.y, 1e-3f);
        EXPECT_NEAR(a.z, b.z, 1e-3f);
    }
};
}  // namespace

TEST_F(Touch, ATouchAtDepthTenLandsOnTheFieldOneUnitAboveTheFinger) {
    w.touch(TouchPhase::Began, {2, -1, 0});
    w.frames();
    near(w.pin->TouchPos(), {2, 0, 0});
    near(w.pin->TouchStartPos(), {2, 0, 0});
}

TEST_F(Touch, AFirstTouchOnTheUIStartsNothingAndFiresNothing) {
    feedScreen(TouchPhase::Began, 490, 910);
    w.frames(3);
    EXPECT_EQ(w.bullets().size(), 0u);
    EXPECT_FALSE(w.spawner->Spawning());
    EXPECT_FALSE(w.pin->gameStarted);
    EXPECT_EQ(dragStarts, 0);
    feedScreen(TouchPhase::Ended, 490, 910);
    w.frames();
    feedScreen(TouchPhase::Began, 270, 300);
    w.frames();
    EXPECT_EQ(w.bullets().size(), 1u);
    EXPECT_TRUE(w.spawner->Spawning());
    EXPECT_EQ(dragStarts, 1);
}

TEST_F(Touch, ADragThatBeganOnTheUIKeepsTheOldStart) {
    feedScreen(TouchPhase::Began, 270, 300);  // an earlier drag on the field
    w.frames();
    const Vec3 oldStart = w.pin->TouchStartPos();
    const Vec3 shipThen = w.ctl->moveStartPos;
    feedScreen(TouchPhase::Ended, 270, 300);
    w.frames();
    feedScreen(TouchPhase::Began, 490, 910);  // on the pause button
    w.frames();
    feedScreen(TouchPhase::Moved, 300, 500);  // slides onto the field
    w.frames();
    EXPECT_EQ(dragStarts, 1);
    EXPECT_EQ(w.pin->TouchStartPos(), oldStart);
    EXPECT_EQ(w.ctl->moveStartPos, shipThen);
    // The ship heads for the offset from the old start.
    w.frames(2);
    near(w.ctl->destination, shipThen + (fieldAt(300, 500) - fieldAt(270, 300)));
}

TEST_F(Touch, AnEndedTouchNeitherFiresNorMovesAndACancelledOneCountsAsMoving) {
    feedScreen(TouchPhase::Began, 270, 300);
    w.frames();
    size_t fired = w.bullets().size();
    Vec3 pos = w.pin->TouchPos();
    feedScreen(TouchPhase::Ended, 100, 100);
    w.frames();
    EXPECT_EQ(w.bullets().size(), fired);
    EXPECT_EQ(w.pin->TouchPos(), pos);

    feedScreen(TouchPhase::Began, 270, 300);
    w.frames();
    fired = w.bullets().size();
    feedScreen(TouchPhase::Cancelled, 200, 250);
    w.frames();
    EXPECT_EQ(w.bullets().size(), fired + 1);
    near(w.pin->TouchPos(), fieldAt(200, 250) + Vec3{0, 1, 0});
}

TEST_F(Touch, AFingerHeldStillGoesOnFiringAndOnlyTheFirstFingerCounts) {
    feedScreen(TouchPhase::Began, 270, 300);
    w.frames();
    feedScreen(TouchPhase::Began, 100, 600, 1);
    w.frames();
    feedScreen(TouchPhase::Moved, 120, 650, 1);
    w.frames(3);
    EXPECT_EQ(w.bullets().size(), 5u);  // one per frame while the first finger is down
    near(w.pin->TouchPos(), fieldAt(270, 300) + Vec3{0, 1, 0});
    EXPECT_EQ(dragStarts, 1);
}

TEST_F(Touch, AFingerHeldThroughAReviveHeadsForItsOwnPoint) {
    feedScreen(TouchPhase::Began, 400, 250);
    w.frames();
    for (int i = 0; i < 3; ++i) w.player->loseLife();
    w.runFor(3.5);
    w.gm->revivePlayer();
    w.runFor(5.2);  // get-ready countdown; the finger never lifted
    ASSERT_FALSE(w.gm->Paused());
    EXPECT_EQ(dragStarts, 1);
    EXPECT_EQ(w.pin->TouchStartPos(), (Vec3{0, -4, 0}));
    near(w.ctl->destination, fieldAt(400, 250) + Vec3{0, 1, 0});
}

TEST_F(Touch, TheBackKeyLeavesForTheMenuOnlyDuringPlay) {
    // Paused: nothing is read.
    w.gm->pauseGame(false);
    w.in.feedBack();
    w.frames(2);
    EXPECT_EQ(w.e.sceneIndex(), -1);
    w.gm->unPauseGame();
    // A finger over the UI in the same frame: the back key is not read either.
    feedScreen(TouchPhase::Began, 490, 910);
    w.in.feedBack();
    w.frames(2);
    EXPECT_EQ(w.e.sceneIndex(), -1);
    feedScreen(TouchPhase::Ended, 490, 910);
    w.frames();
    // The ship destroyed: its input is off.
    for (int i = 0; i < 3; ++i) w.player->loseLife();
    w.in.feedBack();
    w.frames(2);
    EXPECT_EQ(w.e.sceneIndex(), -1);
    EXPECT_EQ(w.e.prefs().getInt("games"), 1);
}

TEST(TouchBack, DuringPlayLoadsTheMenuWithoutCountingAGame) {
    ShipWorld w;
    w.frames();
    w.in.feedBack();
    w.frames();  // asked for in this frame: the screen fades out first
    w.frames();
    EXPECT_EQ(w.e.sceneIndex(), -1);
    SceneLoader::instance->transition->TransitionDone();  // covered
    EXPECT_EQ(w.e.sceneIndex(), -1);
    w.frames();  // the load takes effect at the start of the next frame
    EXPECT_EQ(w.e.sceneIndex(), 0);
    EXPECT_EQ(w.e.prefs().getInt("games"), 0);
}
