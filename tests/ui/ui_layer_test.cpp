// The UI layer: anchored layout, the hit test and the rules of a button press.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/data/game_data.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_layer.h"
#include "platform/ui/ui_text.h"

using namespace sky;
using input::TouchPhase;

namespace {

// A component kind with an operation, to see what buttons call.
struct Counter : ComponentOf<Counter> {
    // Bindings and scene data address this kind by this string, as in "TestCounter.bump" or
    // "type": "TestCounter", so renaming it breaks the texts in the tests below.
    static constexpr const char* kKind = "TestCounter";
    // The names given here are the part after the dot in a binding. "bumps" and "explode" are left
    // out of the list, and the load test relies on that to get its unknown operation errors.
    static void define(Kind<Counter>& k) { k.call("bump", &Counter::bump).call("other", &Counter::other); }
    void bump() { log.push_back("bump"); }
    void other() { log.push_back("other"); }
    // Keeps the order of the calls as well as their number, so a test can compare the whole
    // sequence at once.
    std::vector<std::string> log;
};
RegisterComponent<Counter> regCounter;

// Each TEST_F gets a fresh fixture and with it a fresh engine, so elements made by one test never
// overlap those of another.
struct UiTest : ::testing::Test {
    Engine e;
    // Members are initialised in the order they are declared, so this reference has to stay below
    // e.
    input::Input& in = input::Input::of(e);
    std::ostringstream trace;
    void SetUp() override { e.trace().setSink(&trace); }
    // Builds an element with only a UiRect. A test adds the UiImage or UiButton it needs itself,
    // and a null parent makes the element a root.
    GameObject* element(const std::string& name, const std::string& anchor, float x, float y, float w, float h,
                        GameObject* parent = nullptr) {
        GameObject* o = e.create(name, parent);
        auto* r = o->addComponent<UiRect>();
        // byName writes the anchor into its second argument and returns whether it knows the name.
        // A misspelt anchor fails the test here but does not stop it.
        EXPECT_TRUE(UiAnchor::byName(anchor, r->anchor)) << anchor;
        r->x = x;
        r->y = y;
        r->width = w;
        r->height = h;
        return o;
    }
    // Returns the element's box in screen pixels with y pointing up. It is asked for anew on each
    // call, so a test can change a field and call again.
    UiBox box(GameObject* o) {
        UiBox b;
        EXPECT_TRUE(UiLayer::of(e).boxOf(*o, b)) << o->name;
        return b;
    }
    // Presses finger 0 at the first point and lets it go, or cancels it, at the second. Press and
    // end are fed in separate frames, and no move is sent between them. The last frame runs
    // without new touch input, so the caller sees the state after the release.
    void tap(float x0, float y0, float x1, float y1, TouchPhase end = TouchPhase::Ended) {
        in.feedTouch(0, TouchPhase::Began, x0, y0);
        e.frame(1.f / 60);
        in.feedTouch(0, end, x1, y1);
        e.frame(1.f / 60);
        e.frame(1.f / 60);
    }
};

TEST_F(UiTest, AnchorsHoldTheirEdgesOnEveryScreenShape) {
    struct Case {
        std::string anchor;
        float x, y, w, h;
        ScreenSize screen;
        UiBox want;
    };
    // x and y shift the element from its anchor, and the matching edge of the box is what gets
    // placed. For "top-right" at (-10, -20) the right edge is 540 - 10 = 530 and the top edge 960
    // - 20 = 940, so an 80 by 80 box starts at (450, 860). On a stretched axis the size is added
    // to the parent's: -40 gives 540 - 40 = 500, centred with 20 left on each side.
    const Case cases[] = {
        {"center", 0, 0, 100, 50, {540, 960}, {220, 455, 100, 50}},
        {"top-right", -10, -20, 80, 80, {540, 960}, {450, 860, 80, 80}},
        {"bottom-left", 5, 6, 10, 10, {540, 960}, {5, 6, 10, 10}},
        {"top", 0, -6, 320, 64, {540, 960}, {110, 890, 320, 64}},
        {"stretch", 0, 0, -40, -20, {540, 960}, {20, 10, 500, 940}},
        {"stretch-top", 0, 0, 0, 118, {540, 960}, {0, 842, 540, 118}},
        // Twice the reference size: everything doubles.
        {"top-right", -10, -20, 80, 80, {1080, 1920}, {900, 1720, 160, 160}},
        // A wider screen: the right edge is still the right edge.
        {"top-right", -10, -20, 80, 80, {600, 960}, {510, 860, 80, 80}},
        {"left", 10, 0, 40, 40, {600, 960}, {10, 460, 40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor + " on " + std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
        // The screen has to be set before the box is asked for, since both the scale and the edges
        // come from it.
        e.setScreen(c.screen);
        GameObject* o = element("box", c.anchor, c.x, c.y, c.w, c.h);
        o->addComponent<UiImage>();
        UiBox b = box(o);
        EXPECT_NEAR(b.x, c.want.x, 0.01f);
        EXPECT_NEAR(b.y, c.want.y, 0.01f);
        EXPECT_NEAR(b.w, c.want.w, 0.01f);
        EXPECT_NEAR(b.h, c.want.h, 0.01f);
        // The frame after destroy lets the removal finish, so the next case starts with no box
        // from this one.
        e.destroy(o);
        e.frame(1.f / 60);
    }
}

TEST_F(UiTest, ChildrenLieInTheirParentsBoxAndScaleWithIt) {
    GameObject* card = element("card", "center", 0, 0, 200, 100);
    card->addComponent<UiImage>();
    GameObject* icon = element("icon", "bottom-left", 10, 10, 20, 20, card);
    icon->addComponent<UiImage>();
    // The card's box starts at (270 - 100, 480 - 50) = (170, 430), and the icon's offset of 10
    // counts from that corner, not from the screen's.
    EXPECT_NEAR(box(icon).x, 170 + 10, 0.01f);
    EXPECT_NEAR(box(icon).y, 430 + 10, 0.01f);
    // A scale of 2 about the card's centre (270, 480) doubles the child's size and
    // its distance from that centre.
    card->getComponent<UiRect>()->scale = 2;
    // No frame runs between the change of scale and this query, so the box must follow the fields
    // as they are now.
    UiBox b = box(icon);
    EXPECT_NEAR(b.w, 40, 0.01f);
    // The icon's left edge lies 90 left of the card's centre and moves to 180 left of it, which
    // gives 90.
    EXPECT_NEAR(b.x, 270 + (180 - 270) * 2, 0.01f);
    // Its own position moves an element (a copy made at a screen point).
    card->getComponent<UiRect>()->scale = 1;
    // This comes on top of the offset in UiRect: 180 + 5 = 185 and 440 - 5 = 435.
    icon->localPosition = {5, -5, 0};
    EXPECT_NEAR(box(icon).x, 185, 0.01f);
    EXPECT_NEAR(box(icon).y, 435, 0.01f);
}

TEST_F(UiTest, TheHitTestFindsTheTopmostElementThatCatchesTouches) {
    // The panel covers x 120 to 420 and y 330 to 630, the button x 220 to 320 and y 430 to 530.
    // The later element starts at x 340, so the point (400, 480) lies in both it and the panel.
    GameObject* panel = element("panel", "center", 0, 0, 300, 300);
    auto* panelImg = panel->addComponent<UiImage>();
    GameObject* btn = element("btn", "center", 0, 0, 100, 100, panel);
    btn->addComponent<UiImage>();
    btn->addComponent<UiButton>();
    GameObject* label = element("label", "center", 0, 0, 100, 100, btn);
    auto* labelImg = label->addComponent<UiImage>();
    labelImg->catchTouches = false;  // a decoration lets the touch through
    GameObject* later = element("later", "center", 120, 0, 100, 100);  // overlaps the panel's right part
    later->addComponent<UiImage>();

    UiLayer& ui = UiLayer::of(e);
    auto hitName = [&](float x, float y) {
        Component* c = ui.hitAt(x, y);
        return c ? c->gameObject()->name : std::string("none");
    };
    EXPECT_EQ(hitName(270, 480), "btn");     // the child over its parent; the label catches nothing
    EXPECT_EQ(hitName(200, 400), "panel");
    EXPECT_EQ(hitName(400, 480), "later");   // a later root lies on top
    EXPECT_EQ(hitName(270, 100), "none");    // the play field
    // The input side must agree with the layer about the same points, as this is how a touch on
    // the UI is told from one on the play field.
    EXPECT_TRUE(in.uiHit(270, 480));
    EXPECT_FALSE(in.uiHit(270, 100));

    // Button and image sit on the same object, and both are switched off here so that the touch
    // falls through to the panel behind.
    btn->getComponent<UiButton>()->interactable = false;
    btn->getComponent<UiImage>()->catchTouches = false;
    EXPECT_EQ(hitName(270, 480), "panel");   // a disabled button catches nothing
    btn->getComponent<UiButton>()->interactable = true;
    btn->getComponent<UiImage>()->catchTouches = true;

    panel->getComponent<UiRect>()->opacity = 0;  // hidden by its controller: the whole subtree
    EXPECT_EQ(hitName(270, 480), "none");
    EXPECT_EQ(hitName(400, 480), "later");
    panel->getComponent<UiRect>()->opacity = 1;

    // The point (200, 400) lies in the panel but outside its button, so with the panel's image
    // disabled nothing is left there to catch it.
    panelImg->enabled = false;
    EXPECT_EQ(hitName(200, 400), "none");
    panelImg->enabled = true;
    panel->setActive(false);
    EXPECT_EQ(hitName(270, 480), "none");
    panel->setActive(true);
    // No frame runs before the next check, so the hit test itself has to pass over an object whose
    // destruction is still pending.
    e.destroy(later);
    EXPECT_EQ(hitName(400, 480), "panel");  // going: no longer an element
}

TEST_F(UiTest, AButtonClicksOnlyWhenThePressBeganAndEndedOnIt) {
    GameObject* target = e.create("target");
    auto* counter = target->addComponent<Counter>();
    GameObject* btn = element("btn_test", "center", 0, 0, 100, 100);
    btn->addComponent<UiImage>();
    auto* b = btn->addComponent<UiButton>();
    // The bindings run in list order and the listeners added from code come after them, which the
    // expected log "bump", "other", "code" pins down.
    b->onClick = {CallBinding::to(target, "TestCounter.bump"), CallBinding::to(target, "TestCounter.other")};
    int extra = 0;
    b->addListener([&] {
        counter->log.push_back("code");
        ++extra;
    });
    // Covers y 0 to 100 over the full width, so (270, 50) ends on another element, while (270,
    // 300) lies between the two and hits nothing.
    GameObject* field = element("elsewhere", "bottom", 0, 0, 540, 100);
    field->addComponent<UiImage>();

    struct Case {
        const char* what;
        float x0, y0, x1, y1;
        TouchPhase end;
        bool clicks;
    };
    const Case cases[] = {
        {"down and up on it", 270, 480, 280, 490, TouchPhase::Ended, true},
        {"slides off and ends on another element", 270, 480, 270, 50, TouchPhase::Ended, false},
        {"slides off onto the field", 270, 480, 270, 300, TouchPhase::Ended, false},
        {"begins elsewhere and ends on it", 270, 300, 270, 480, TouchPhase::Ended, false},
        {"cancelled on it", 270, 480, 270, 480, TouchPhase::Cancelled, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one button and one counter, so the log is emptied before each tap.
        counter->log.clear();
        tap(c.x0, c.y0, c.x1, c.y1, c.end);
        if (c.clicks)
            EXPECT_EQ(counter->log, (std::vector<std::string>{"bump", "other", "code"}));
        else
            EXPECT_TRUE(counter->log.empty());
        // The pressed state must be gone after every kind of ending, a cancelled touch or a slide
        // off the button included.
        EXPECT_FALSE(b->pressed());
    }
    // Unlike the log, this count runs through all five cases, and only the first of them may
    // click.
    EXPECT_EQ(extra, 1);
    std::string t = trace.str();
    auto at = t.find(R"("ev":"click")");
    // Has to stop the test: with npos, the at + 1 below would wrap round to 0 and search from the
    // start again.
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(t.find(R"("name":"btn_test")", at), std::string::npos);
    EXPECT_EQ(t.find(R"("ev":"click")", at + 1), std::string::npos) << "one click only";
}

TEST_F(UiTest, ShownButtonsAreFoundByName) {
    GameObject* panel = element("panel", "center", 0, 0, 300, 300);
    GameObject* btn = element("btn_ok", "center", 0, 0, 100, 100, panel);
    // The button has no image here, so the lookup depends on the object's name and on whether its
    // parents are shown.
    btn->addComponent<UiButton>();
    UiLayer& ui = UiLayer::of(e);
    EXPECT_EQ(ui.shownButton("btn_ok"), btn->getComponent<UiButton>());
    EXPECT_EQ(ui.shownButton("btn_other"), nullptr);
    panel->getComponent<UiRect>()->opacity = 0;
    EXPECT_EQ(ui.shownButton("btn_ok"), nullptr);
    panel->getComponent<UiRect>()->opacity = 1;
    panel->setActive(false);
    EXPECT_EQ(ui.shownButton("btn_ok"), nullptr);
}

}  // namespace

namespace {
// Wraps the given objects in a complete scene and loads it into an engine of its own, so a refused
// scene leaves nothing behind for the next call. Returns the error text, or an empty string when
// both adding and resolving succeed.
std::string loadScene(const std::string& objects) {
    Engine e;
    data::GameData d(e);
    try {
        d.addSceneText(0, R"({"version": 1, "objects": [)" + objects + "]}", "scenes/hud.json");
        d.resolve();
    } catch (const data::DataError& err) {
        return err.what();
    }
    return "";
}
}  // namespace

TEST(UiData, BadNamesAreRefusedAtLoadWithFileObjectAndField) {
    struct Case {
        const char* component;
        const char* mention;
    };
    // Each component is placed on "btn", a child of the "Canvas" that carries the TestCounter. A
    // call without a target is looked up on "btn" itself, hence "has no TestCounter". Indexes in
    // the messages count from 0, so onClick[1] is the second entry.
    const Case cases[] = {
        {R"({"type": "UiButton", "onClick": [{"target": "Canvas", "call": "TestCounter.bump"},
                                             {"target": "Canvas", "call": "TestCounter.bumps"}]})",
         "scenes/hud.json: Canvas/btn: field 'UiButton.onClick[1].call': unknown operation \"TestCounter.bumps\""},
        {R"({"type": "UiButton", "onClick": [{"call": "TestCounter.bump"}]})", "object \"btn\" has no TestCounter"},
        {R"({"type": "UiRect", "anchor": "middle"})", "field 'UiRect.anchor': unknown anchor \"middle\""},
        {R"({"type": "UiImage", "sprite": "smiley"})", "field 'UiImage.sprite': unknown sprite \"smiley\" (pause, play"},
        {R"({"type": "UiImage", "fillMethod": "spiral"})", "unknown fill method"},
        {R"({"type": "AnimState", "opacity": [0, 1, 0.5]})", "field 'AnimState.opacity': a track is"},
        {R"({"type": "AnimState", "scale": [1, 0, 0.5, 1]})", "must not fall"},
        {R"({"type": "AnimState", "ease": "wobbly"})", "unknown easing \"wobbly\""},
        {R"({"type": "AnimState", "on": ["appear"]})", "\"trigger>state\""},
        {R"({"type": "AnimState", "events": [{"time": 1, "target": "Canvas", "call": "TestCounter.bump"},
                                             {"at": 2, "call": "TestCounter.bump"}]})",
         "field 'AnimState.events[1]': unknown key 'at'"},
        {R"({"type": "AnimState", "events": [{"time": 1, "target": "Canvas", "call": "TestCounter.explode"}]})",
         "unknown operation \"TestCounter.explode\""},
        {R"({"type": "AnimState", "events": [{"time": 1, "call": "TestCounter.bump"}]})", "object \"btn\" has no TestCounter"},
    };
    for (const Case& c : cases) {
        std::string err = loadScene(std::string(R"({"name": "Canvas", "components": [{"type": "TestCounter"}],
                                                   "children": [{"name": "btn", "components": [)") +
                                    c.component + "]}]}");
        // A scene that loads by mistake gives an empty text, in which no mention is found, so that
        // fails here too.
        EXPECT_NE(err.find(c.mention), std::string::npos) << c.component << "\n -> " << err;
    }
    // The counterpart with valid names in the same nesting must load, which shows that the
    // refusals above come from the bad values and not from the shape of the scene.
    EXPECT_EQ(loadScene(R"({"name": "Canvas", "components": [{"type": "TestCounter"}], "children": [{"name": "btn",
        "components": [
        {"type": "UiRect", "anchor": "top-right"}, {"type": "UiImage", "sprite": "pause", "fillMethod": "radial"},
        {"type": "UiButton", "onClick": [{"target": "Canvas", "call": "TestCounter.bump"}]},
        {"type": "Animator"}, {"type": "AnimState", "name": "a", "on": ["x>a"], "opacity": [0, 0, 1, 1],
         "ease": "outBack", "events": [{"time": 0.5, "target": "Canvas", "call": "TestCounter.bump"}]}]}]})"),
              "");
}

TEST(UiWorld, AWorldTextStandsAtItsObjectsScreenPointAndShrinksWithDistance) {
    Engine e;
    GameObject* cam = e.create("Main Camera");
    cam->tag = "MainCamera";
    // The camera stands 10 in front of the near text and 30 in front of the far one, along z.
    cam->localPosition = {0, 0, -10};
    auto* camera = cam->addComponent<Camera>();
    e.frame(1.f / 60);
    GameObject* near = e.create("near");
    near->localPosition = {2, 1, 0};
    near->addComponent<UiWorldText>()->text = "128";
    GameObject* far = e.create("far");
    far->localPosition = {2, 1, 20};
    far->addComponent<UiWorldText>()->text = "128";
    // The two texts are told apart by their place in this list: the near one, created first, is
    // expected at index 0. The size is asserted before either is read.
    std::vector<UiPlaced> placed = UiLayer::of(e).layout();
    ASSERT_EQ(placed.size(), 2u);
    Vec3 at = camera->worldToScreenPoint({2, 1, 0});
    EXPECT_NEAR(placed[0].box.cx(), at.x, 0.5f);
    EXPECT_NEAR(placed[0].box.cy(), at.y, 0.5f);
    // Distances of 10 and 30 should give a ratio of 3, so asking for more than 2 leaves room for
    // rounding.
    EXPECT_GT(placed[0].scale, placed[1].scale * 2) << "three times as far, a third the size";
    EXPECT_EQ(UiLayer::of(e).hitAt(at.x, at.y), nullptr) << "labels catch no touches";
}
