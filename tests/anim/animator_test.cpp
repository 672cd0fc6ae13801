/*
 * Drives Animator components frame by frame and checks what they leave on UI rects, mesh renderers
 * and called operations. A trigger stays pending until the current AnimState has a transition for
 * it; the state it leads to then plays its key tracks and fires its events as its time passes
 * them. The Clips fixture builds a small state graph on one panel and runs it at a fixed sixtieth
 * of a second, so expected values follow from counting frames. Other tests cover the trace, the
 * trigger history, the easing curves and clips on scene objects.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "game/game_manager.h"
#include "platform/anim/animator.h"
#include "platform/render/renderers.h"
#include "platform/ui/ui_layer.h"

using namespace sky;

TEST(Animator, TriggersFlagsAndTheirTrace) {
    Engine e;
    std::ostringstream trace;
    e.trace().setSink(&trace);
    auto* shown = e.create("bubble");
    shown->setActive(false);
    auto* a = e.create("ship")->addComponent<Animator>();
    // Links a flag to an object: setting "shield" switches the object in shows on or off at once,
    // without a frame being run.
    a->showFlag = "shield";
    a->shows = shown->ref();

    a->setTrigger("appear");
    a->setTrigger("appear");  // still one pending trigger
    a->setTrigger("hit");
    EXPECT_EQ(a->pendingTriggers(), (std::vector<std::string>{"appear", "hit"}));
    a->resetTrigger("appear");
    EXPECT_EQ(a->pendingTriggers(), std::vector<std::string>{"hit"});

    a->setBool("shield", true);
    EXPECT_TRUE(shown->activeSelf());
    EXPECT_TRUE(a->getBool("shield"));
    a->setBool("shield", false);
    EXPECT_FALSE(shown->activeSelf());
    EXPECT_FALSE(a->getBool("never set"));

    std::string t = trace.str();
    EXPECT_NE(t.find(R"("ev":"anim")"), std::string::npos);
    EXPECT_NE(t.find(R"("trigger":"hit")"), std::string::npos);
    EXPECT_NE(t.find(R"("flag":"shield","value":true)"), std::string::npos);
}

TEST(Animator, HistoryKeepsOnlyTheMostRecentTriggers) {
    Engine e;
    auto* a = e.create("ship")->addComponent<Animator>();
    // Sets t0 up to t(kHistory + 9), ten more than fit, so the oldest ten drop out and t10 becomes
    // the front.
    for (size_t i = 0; i < Animator::kHistory + 10; ++i) a->setTrigger("t" + std::to_string(i));
    ASSERT_EQ(a->triggerHistory().size(), Animator::kHistory);
    EXPECT_EQ(a->triggerHistory().front(), "t10");
    EXPECT_EQ(a->triggerHistory().back(), "t" + std::to_string(Animator::kHistory + 9));
}

namespace {

// Counts the calls that clip events make. An event finds ping by the text "TestAnimProbe.ping", so
// kKind and the name given in define must keep matching that string.
struct Probe : ComponentOf<Probe> {
    static constexpr const char* kKind = "TestAnimProbe";
    static void define(Kind<Probe>& k) { k.call("ping", &Probe::ping); }
    void ping() { ++pings; }
    int pings = 0;
};
RegisterComponent<Probe> regProbe;

// A controller with states hidden -appear-> shown -disappear-> gone, on a UI rect.
struct Clips : ::testing::Test {
    Engine e;
    GameObject* o = nullptr;
    Animator* a = nullptr;
    UiRect* rect = nullptr;
    // Adds one more state to the panel. Transitions refer to states by name, so a target may be
    // added later than the state that leads to it.
    AnimState* add(const std::string& name, std::vector<Transition> on) {
        auto* s = o->addComponent<AnimState>();
        s->name = name;
        s->on = std::move(on);
        return s;
    }
    ClipEvent ping(float at) { return {at, CallBinding::to(o, "TestAnimProbe.ping")}; }
    void SetUp() override {
        o = e.create("panel");
        rect = o->addComponent<UiRect>();
        o->addComponent<Probe>();
        // Tracks are flat lists of time and value pairs: {0, 0} holds opacity at 0, while {0, 0,
        // 0.5f, 1} below raises it from 0 to 1 over half a second.
        add("hidden", {{"appear", "shown"}})->opacity = {{0, 0}};
        AnimState* shown = add("shown", {{"disappear", "gone"}});
        shown->opacity = {{0, 0, 0.5f, 1}};
        shown->events = {ping(0.25f)};
        add("gone", {{"appear", "shown"}})->opacity = {{0, 1, 0.2f, 0}};
        a = o->addComponent<Animator>();
        a->restingState = "hidden";
        e.frame(1.f / 60);  // the creation hook enters the resting state
    }
    // Rounds to whole frames; the added half keeps a product such as 32.999 from losing one. For
    // example, run(0.25) is 15 frames.
    void run(double seconds) {
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i) e.frame(1.f / 60);
    }
    int pings() const { return o->getComponent<Probe>()->pings; }
};

}  // namespace

TEST_F(Clips, TheRestingStateShowsAtOnceAndATriggerIsConsumedByItsTransition) {
    EXPECT_EQ(a->currentState(), "hidden");
    EXPECT_EQ(rect->opacity, 0);
    a->setTrigger("appear");
    e.frame(1.f / 60);
    EXPECT_EQ(a->currentState(), "shown");
    EXPECT_TRUE(a->pendingTriggers().empty());
    run(0.25);
    // Opacity moves by 1/30 a frame on this track, so the tolerance allows for being one frame
    // off.
    EXPECT_NEAR(rect->opacity, 0.5f, 0.04f);  // linear halfway
    run(0.5);
    EXPECT_EQ(rect->opacity, 1);  // holds the last key
}

TEST_F(Clips, ATriggerThatFiresNothingStaysSetUntilATransitionTakesIt) {
    a->setTrigger("disappear");  // hidden has no transition for it
    run(0.5);
    EXPECT_EQ(a->currentState(), "hidden");
    EXPECT_EQ(a->pendingTriggers(), std::vector<std::string>{"disappear"});
    a->setTrigger("appear");
    e.frame(1.f / 60);
    EXPECT_EQ(a->currentState(), "shown");
    e.frame(1.f / 60);  // one transition a frame: the kept trigger goes next
    EXPECT_EQ(a->currentState(), "gone");
    EXPECT_TRUE(a->pendingTriggers().empty());
}

TEST_F(Clips, AClipEventCallsItsOperationOnceEachTimeTheClipPassesIt) {
    a->setTrigger("appear");
    // The frame that takes the transition shows the clip at time 0, so these 12 frames reach
    // 11/60, about 0.18 s, short of the event at 0.25. The next six reach 17/60, about 0.28 s,
    // just past it.
    run(0.2);
    EXPECT_EQ(pings(), 0);
    run(0.1);
    EXPECT_EQ(pings(), 1);
    run(2);
    EXPECT_EQ(pings(), 1);  // a clip that has played stays at its end
    a->setTrigger("disappear");
    run(0.5);
    // Entering the state again starts its clip from 0, so the event is passed a second time.
    a->setTrigger("appear");
    run(0.5);
    EXPECT_EQ(pings(), 2);
}

TEST_F(Clips, ClipsRunWhileTheGameIsPaused) {
    // A screen shown on a paused game still plays, in game time.
    auto* gm = e.create("GameManager")->addComponent<GameManager>();
    e.frame(1.f / 60);
    gm->pauseGame(false);
    ASSERT_TRUE(gm->Paused());
    a->setTrigger("appear");
    // 33 frames, the first of them at clip time 0, reach 32/60 s: past the last key at 0.5, so the
    // opacity is exactly 1.
    run(0.55);
    EXPECT_EQ(rect->opacity, 1);
    EXPECT_EQ(pings(), 1);
}

TEST_F(Clips, NextLoopAndLayersOnOtherTargets) {
    GameObject* card = e.create("card", o);
    auto* cardRect = card->addComponent<UiRect>();
    AnimState* pop = add("pop", {});
    pop->scale = {{0, 2, 0.1f, 1}};
    pop->next = "hidden";
    // A second state with the same name is a layer: both play while "pop" is current, this one on
    // the card instead of the panel.
    AnimState* layer = add("pop", {});
    layer->target = card->ref();
    layer->y = {{0, -100, 0.2f, 0}};
    // getComponent returns the first AnimState added, which is "hidden", the current state, so the
    // new transition can be taken from there.
    o->getComponent<AnimState>()->on.push_back({"pop", "pop"});
    a->setTrigger("pop");
    e.frame(1.f / 60);
    EXPECT_EQ(rect->scale, 2);
    EXPECT_EQ(cardRect->offsetY, -100);
    run(0.1);
    // Six frames are 0.1 s, half of the card's 0.2 s track from -100 to 0.
    EXPECT_NEAR(cardRect->offsetY, -50, 5);
    run(0.2);
    EXPECT_EQ(a->currentState(), "hidden");  // the longer layer played out first
    EXPECT_EQ(cardRect->offsetY, 0);

    AnimState* spin = add("spin", {});
    spin->loop = true;
    spin->events = {ping(0.1f)};
    // The clip has no tracks, so this sets the length of a turn.
    spin->duration = 0.2f;
    o->getComponent<AnimState>()->on.push_back({"spin", "spin"});
    a->setTrigger("spin");
    // 61 frames, the first at time 0, make one second or five turns. The event is passed at 0.1,
    // 0.3, 0.5, 0.7 and 0.9; the next would be at 1.1.
    run(1.01);
    EXPECT_EQ(pings(), 5);  // once a turn
}

TEST(Easing, CurvesStartAndEndWhereTheyShouldAndOvershootWhereMeant) {
    struct Case {
        const char* name;
        float t, want, tolerance;
    };
    const Case cases[] = {
        {"linear", 0.25f, 0.25f, 1e-6f}, {"inQuad", 0.5f, 0.25f, 1e-6f}, {"outQuad", 0.5f, 0.75f, 1e-6f},
        {"outCubic", 1, 1, 1e-6f},       {"step", 0.99f, 0, 0},          {"step", 1, 1, 0},
        {"outBack", 0, 0, 1e-6f},        {"outBack", 1, 1, 1e-5f},       {"outBack", 0.6f, 1.08f, 0.03f},
        {"inOutSine", 0.5f, 0.5f, 1e-6f}, {"outElastic", 1, 1, 0},       {"linear", 2, 1, 0},  // clamped
    };
    for (const Case& c : cases) {
        // No case expects -1, so a curve that reports success without writing its result fails.
        float v = -1;
        ASSERT_TRUE(easeByName(c.name, c.t, v)) << c.name;
        EXPECT_NEAR(v, c.want, c.tolerance) << c.name << " at " << c.t;
    }
    float v;
    EXPECT_FALSE(easeByName("wobbly", 0.5f, v));
}

TEST(MeshClips, AClipOnASceneObjectDrawsItsMeshesAndThoseBelowItButLeavesItsShapeAlone) {
    // A hit flash on an enemy with a barrel child, and a rect-less scene object:
    // opacity, scale and flash reach every mesh renderer from the target down.
    Engine e;
    GameObject* body = e.create("cube");
    // A scale other than 1, so a clip that wrote to the transform instead of the renderer's
    // drawScale would show below.
    body->localScale = {0.9f, 0.9f, 0.9f};
    auto* bodyMesh = body->addComponent<MeshRenderer>();
    GameObject* barrel = e.create("barrel", body);
    auto* barrelMesh = barrel->addComponent<MeshRenderer>();
    GameObject* other = e.create("other");
    auto* otherMesh = other->addComponent<MeshRenderer>();
    auto* idle = body->addComponent<AnimState>();
    idle->name = "idle";
    idle->on = {{"damaged", "hit"}};
    auto* hit = body->addComponent<AnimState>();
    hit->name = "hit";
    // The state leads to itself, which is what lets a second hit restart the flash.
    hit->on = {{"damaged", "hit"}};
    hit->flash = {{0, 1, 0.2f, 0}};
    hit->scale = {{0, 1.2f, 0.2f, 1}};
    hit->opacity = {{0, 0.5f, 0.2f, 1}};
    auto* a = body->addComponent<Animator>();
    e.frame(1.f / 60);
    EXPECT_EQ(bodyMesh->flash, 0);  // the resting state has no mesh tracks: untouched

    a->setTrigger("damaged");
    e.frame(1.f / 60);
    for (MeshRenderer* m : {bodyMesh, barrelMesh}) {
        EXPECT_EQ(m->flash, 1);
        EXPECT_EQ(m->drawScale, 1.2f);
        EXPECT_EQ(m->opacity, 0.5f);
    }
    EXPECT_EQ(otherMesh->flash, 0);
    EXPECT_EQ(body->localScale, (Vec3{0.9f, 0.9f, 0.9f})) << "the transform, and with it the collider, stays";
    // Six frames are 0.1 s, halfway down the 0.2 s flash.
    for (int i = 0; i < 6; ++i) e.frame(1.f / 60);
    EXPECT_NEAR(barrelMesh->flash, 0.5f, 0.05f);
    a->setTrigger("damaged");  // a hit during the flash starts it again
    e.frame(1.f / 60);
    EXPECT_EQ(barrelMesh->flash, 1);
    // 20 frames outlast the clip, which ends on keys that restore the normal look: no flash, scale
    // 1, full opacity.
    for (int i = 0; i < 20; ++i) e.frame(1.f / 60);
    EXPECT_EQ(bodyMesh->flash, 0);
    EXPECT_EQ(bodyMesh->drawScale, 1);
    EXPECT_EQ(bodyMesh->opacity, 1);
}
