// The input facility: phases across frames, fingers, the back key, UI hit areas,
// the screen-to-world conversion, and the script commands that feed it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/session.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"

using namespace sky;
using input::Input;
using input::TouchPhase;

namespace {
// Runs on a bare engine without the shipped game, so a test sees only the touches it feeds. The
// tests share one pattern: feed events, run a frame, then compare what state() reads.
struct InputTest : ::testing::Test {
    Engine e;
    // Declared after the engine because members are initialised in that order, and this reference
    // is taken from the engine.
    Input& in = Input::of(e);
    void frame() { e.frame(1.f / 60); }
    // Writes the touches in their current order as id:phase@x,y with a space between them, for
    // example "0:ended@10,10 1:moved@25,25". Positions are cut to whole numbers.
    std::string state() const {
        std::string s;
        for (int i = 0; i < in.touchCount(); ++i) {
            const auto& t = in.touch(i);
            s += (s.empty() ? "" : " ") + std::to_string(t.fingerId) + ":" + input::phaseName(t.phase) + "@" +
                 std::to_string(int(t.x)) + "," + std::to_string(int(t.y));
        }
        return s;
    }
};
}  // namespace

TEST_F(InputTest, PhasesAcrossFrames) {
    // Each step feeds its events and then runs one frame; seen is what that frame must show. The
    // steps build on each other, so their order matters.
    struct Step {
        std::function<void()> feed;
        std::string seen;
    };
    const Step steps[] = {
        {[&] {}, ""},
        {[&] { in.feedTouch(0, TouchPhase::Began, 100, 200); }, "0:began@100,200"},
        {[&] {}, "0:stationary@100,200"},  // held still until the next event
        {[&] {}, "0:stationary@100,200"},
        {[&] { in.feedTouch(0, TouchPhase::Moved, 110, 220); }, "0:moved@110,220"},
        {[&] {}, "0:stationary@110,220"},
        {[&] {
             in.feedTouch(0, TouchPhase::Moved, 120, 230);
             in.feedTouch(0, TouchPhase::Moved, 130, 240);
         },
         "0:moved@130,240"},  // several moves in one frame: one move to the last place
        {[&] { in.feedTouchEnd(0); }, "0:ended@130,240"},  // counted in its own frame
        {[&] {}, ""},
        {[&] { in.feedTouch(0, TouchPhase::Began, 5, 6); }, "0:began@5,6"},
        {[&] { in.feedTouch(0, TouchPhase::Cancelled, 7, 8); }, "0:cancelled@7,8"},
        {[&] {}, ""},
        {[&] { in.feedTouch(3, TouchPhase::Moved, 1, 1); }, ""},  // a move of no finger
    };
    int n = 0;
    for (const Step& s : steps) {
        s.feed();
        frame();
        // The frame number tells which step failed, since several steps expect the same text.
        EXPECT_EQ(state(), s.seen) << "frame " << n;
        ++n;
    }
}

// All three events arrive before one frame. A finger shows one phase in a frame, so the end is
// held back to the second frame, and the move appears only as the place where the finger ended.
TEST_F(InputTest, ATapBetweenTwoFramesIsNotLost) {
    in.feedTouch(0, TouchPhase::Began, 50, 60);
    in.feedTouch(0, TouchPhase::Moved, 55, 65);
    in.feedTouchEnd(0);
    frame();
    EXPECT_EQ(state(), "0:began@50,60");  // where it went down: drags count from there
    frame();
    EXPECT_EQ(state(), "0:ended@55,65");
    frame();
    EXPECT_EQ(state(), "");
}

TEST_F(InputTest, FingersKeepTheOrderTheyWentDownIn) {
    in.feedTouch(0, TouchPhase::Began, 10, 10);
    frame();
    in.feedTouch(1, TouchPhase::Began, 20, 20);
    frame();
    // Touches are listed in the order the fingers went down, and a finger already held reads as
    // stationary in the frame where another one begins.
    EXPECT_EQ(state(), "0:stationary@10,10 1:began@20,20");
    in.feedTouchEnd(0);
    in.feedTouch(1, TouchPhase::Moved, 25, 25);
    frame();
    // The lifted finger keeps its place in the list for the frame that shows its end. Only in the
    // next frame does the other one move up to index 0.
    EXPECT_EQ(state(), "0:ended@10,10 1:moved@25,25");
    frame();
    EXPECT_EQ(state(), "1:stationary@25,25");  // the second finger is now the first
    EXPECT_EQ(in.touchCount(), 1);
}

// The three fingers are in different states when everything is cancelled. Finger 0 has been read
// and is cancelled in the next frame. Finger 1 has not, so it still shows its began first and its
// cancel one frame later. Finger 2 keeps the end it already had.
TEST_F(InputTest, CancellingAllEndsEveryFingerDownOrGoingDown) {
    in.feedTouch(0, TouchPhase::Began, 10, 10);
    frame();
    in.feedTouch(1, TouchPhase::Began, 20, 20);  // not yet read
    in.feedTouch(2, TouchPhase::Began, 30, 30);
    in.feedTouchEnd(2);                          // already lifted: nothing to cancel
    in.cancelAll();
    frame();
    EXPECT_EQ(state(), "0:cancelled@10,10 1:began@20,20 2:began@30,30");
    frame();
    EXPECT_EQ(state(), "1:cancelled@20,20 2:ended@30,30");
    frame();
    EXPECT_EQ(state(), "");
}

TEST_F(InputTest, AFingerDownWhenASceneLoadsStaysWithTheOldSceneUntilItLifts) {
    in.feedTouch(0, TouchPhase::Began, 10, 10);  // the tap that leaves the menu
    frame();
    in.feedTouch(1, TouchPhase::Began, 20, 20);  // down, but not yet read
    in.feedTouch(2, TouchPhase::Began, 30, 30);  // down and up before the load
    in.feedTouchEnd(2);
    // From here on fingers 0, 1 and 2 are shut out, whether they were held, just put down or
    // already lifted. An id counts again once its old finger has lifted and a new began arrives.
    e.loadScene(1);
    const std::pair<std::function<void()>, std::string> steps[] = {
        {[&] { in.feedTouch(0, TouchPhase::Moved, 15, 15); }, ""},  // no move without a began
        {[&] {
             in.feedTouchEnd(0);
             in.feedTouch(3, TouchPhase::Began, 40, 40);  // put down in the new scene
         },
         "3:began@40,40"},  // the old fingers' ends are not shown either
        {[&] { in.feedTouchEnd(1); }, "3:stationary@40,40"},
        {[&] { in.feedTouch(0, TouchPhase::Began, 50, 50); }, "3:stationary@40,40 0:began@50,50"},  // lifted: new again
        {[&] { in.feedTouch(1, TouchPhase::Began, 60, 60); }, "3:stationary@40,40 0:stationary@50,50 1:began@60,60"},
    };
    int n = 0;
    // The expected texts also fix the order: finger 3 went down first in the new scene, so it
    // stays ahead of 0 and 1 in spite of its higher id.
    for (const auto& [feed, seen] : steps) {
        feed();
        frame();
        EXPECT_EQ(state(), seen) << "frame " << n;
        ++n;
    }
}

// feedBack only notes the press; the next frame makes it visible and the one after clears it. Code
// that asks once per frame therefore sees a press exactly once.
TEST_F(InputTest, TheBackKeyIsDownInOneFrameOnly) {
    frame();
    EXPECT_FALSE(in.backKeyDown());
    in.feedBack();
    EXPECT_FALSE(in.backKeyDown());  // not before the frame reads it
    frame();
    EXPECT_TRUE(in.backKeyDown());
    frame();
    EXPECT_FALSE(in.backKeyDown());
}

TEST_F(InputTest, ScreenPointsGoIntoTheWorldThroughTheMainCamera) {
    // Without a main camera the point comes back unchanged.
    EXPECT_EQ(in.screenToWorldPoint({3, 4, 10}), (Vec3{3, 4, 10}));  // no camera
    GameObject* c = e.create("cam");
    c->tag = "MainCamera";
    c->localPosition = {0, 7.5f, -10};
    auto* cam = c->addComponent<Camera>();
    cam->fieldOfView = 100.4f;
    // (270, 480) is the middle of the 540 by 960 screen, so the point lies straight ahead of the
    // camera: x 0, y 7.5, and z -10 + 10 = 0.
    Vec3 centre = in.screenToWorldPoint({270, 480, 10});
    EXPECT_NEAR(centre.x, 0, 1e-4);
    EXPECT_NEAR(centre.y, 7.5f, 1e-4);
    EXPECT_NEAR(centre.z, 0, 1e-4);
    // At depth 10 the field plane: a drag of 100 pixels is 100/540 of its width.
    Vec3 right = in.screenToWorldPoint({370, 480, 10});
    // The field of view is the vertical one, so half of it, 50.2 degrees, gives half the height at
    // depth 10, and 540 / 960 turns height into width. That is about 13.5 units across, so 100
    // pixels are about 2.5 units.
    float width = 2 * 10 * std::tan(50.2f * kDeg2Rad) * (540.f / 960.f);
    EXPECT_NEAR(right.x - centre.x, width * 100 / 540, 1e-4);
}

// --- the script commands

namespace {
std::string writeTemp(const std::string& name, const std::string& text) {
    std::string p = ::testing::TempDir() + name;
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // its path is returned. Binary mode keeps the line ends as written.
    std::ofstream(p, std::ios::binary) << text;
    return p;
}
app::Options headless(const std::string& script) {
    app::Options o;
    o.headless = true;
    o.data = SKY_SOURCE_DIR "/data";
    o.script = script;
    // Ends the run after one second, so a script needs no quit line; the last command used below
    // is at 0.5 s.
    o.until = 1;
    return o;
}
}  // namespace

TEST(InputScript, RefusesBadTouchLinesWithTheirLineNumbers) {
    struct Case {
        std::string line, mention;
    };
    const Case cases[] = {
        {"1 touch tapped 3 4", "unknown touch phase 'tapped'"},
        {"1 touch began 3", "needs a position"},
        {"1 touch moved", "needs a position"},
        {"1 touch began x 4", "'x' is not a number"},
        {"1 touch ended 5", "two numbers"},
        {"1 touch2 began 1 2 3", "wrong number of arguments"},
        {"1 touch2 ended 5", "touch2 ended|cancelled"},  // the usage names the second finger throughout
        {"1 back now", "wrong number of arguments"},
    };
    for (const Case& c : cases) {
        app::Session s(headless(writeTemp("bad_touch.txt", "0 dump\n" + c.line + "\n")));
        try {
            s.loadScript();
            // Reached only when loadScript does not throw. It records a failure without leaving
            // the loop, so the remaining cases are still tried.
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (const app::ScriptError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find(":2:"), std::string::npos) << m;
            EXPECT_NE(m.find(c.mention), std::string::npos) << m;
        }
    }
}

TEST(InputScript, FeedsTheFirstAndSecondFingerAndTheBackKey) {
    std::string script = writeTemp("good_touch.txt",
                                   "0 touch began 100 200\n"
                                   "0.1 touch2 began 300 400\n"
                                   "0.2 touch moved 150 250\n"
                                   "0.3 touch ended\n"
                                   "0.4 touch2 cancelled 310 410\n"
                                   "0.5 back\n");
    app::Options o = headless(script);
    app::Session s(o);
    s.loadScript();
    // The input of the session's own engine, which is the one the script's commands feed.
    Input& in = Input::of(s.engine());
    std::vector<std::string> seen;
    s.begin();
    while (s.step(1.f / 60)) {
        std::string line;
        for (int i = 0; i < in.touchCount(); ++i)
            line += std::to_string(in.touch(i).fingerId) + input::phaseName(in.touch(i).phase) + " ";
        if (in.backKeyDown()) line += "back";
        // Repeated readings are folded into one, so the test checks the order of the states and
        // not how many frames each lasted. A state that returns after another one is listed again.
        if (seen.empty() || seen.back() != line) seen.push_back(line);
    }
    // Each script line shows up as one change: began, moved, ended, cancelled and back last a
    // single frame, and the stationary or empty readings fill the time between them. The first
    // finger's end leaves the second one alone in the list.
    EXPECT_EQ(seen, (std::vector<std::string>{"0began ", "0stationary ", "0stationary 1began ",
                                              "0stationary 1stationary ", "0moved 1stationary ",
                                              "0stationary 1stationary ", "0ended 1stationary ", "1stationary ",
                                              "1cancelled ", "", "back", ""}));
}
