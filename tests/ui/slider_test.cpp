// The slider element: a tap sets the value under the finger, a drag follows it,
// the knob and the fill show the value, and only the player's changes are told.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/input/input.h"
#include "platform/ui/ui_layer.h"
#include "platform/ui/ui_slider.h"

using namespace sky;
using input::TouchPhase;

namespace {

// The fixture builds a slider with its fill and knob, and each test drives it with one touch event
// per engine frame. A touch changes the slider's value, and the slider then calls the listener
// through a binding. The listener reads the value back from the slider, so its list holds both how
// often it was told and what was already set by then. The tests compare that list with the value
// itself, the fill, the knob's box and the trace text.
struct Listener : ComponentOf<Listener> {
    static constexpr const char* kKind = "TestSliderListener";
    // The binding made in SetUp finds this by kKind and the call name joined with a dot, so a
    // change to either must be made there too.
    static void define(Kind<Listener>& k) { k.call("heard", &Listener::heard); }
    // The -1 lies outside the slider's 0 to 1, so a call made with no slider set shows up as a
    // wrong value in the list.
    void heard() { values.push_back(slider.get() ? slider->value : -1); }
    Ref<UiSlider> slider;
    std::vector<float> values;
};
RegisterComponent<Listener> regListener;

// A 300x60 slider in the middle of the reference screen (x 120..420, y 450..510),
// its track, fill and knob as the menu builds them.
struct SliderTest : ::testing::Test {
    Engine e;
    input::Input& in = input::Input::of(e);
    std::ostringstream trace;
    GameObject* root = nullptr;
    UiSlider* slider = nullptr;
    UiImage* fill = nullptr;
    UiRect* knob = nullptr;
    Listener* listener = nullptr;

    void SetUp() override {
        e.trace().setSink(&trace);
        root = e.create("sld_volume");
        auto* r = root->addComponent<UiRect>();
        r->width = 300;
        r->height = 60;
        GameObject* f = e.create("fill", root);
        f->addComponent<UiRect>();
        fill = f->addComponent<UiImage>();
        // The fill and the knob lie over the slider, so both let touches through; otherwise a
        // press on them could be taken before the slider gets it.
        fill->catchTouches = false;
        GameObject* k = e.create("knob", root);
        knob = k->addComponent<UiRect>();
        UiAnchor::byName("left", knob->anchor);
        // With the pivot at its middle, the knob's centre marks the value: 0.25 puts it at 120 +
        // 0.25 * 300 = 195.
        knob->pivotX = 0.5f;
        knob->width = knob->height = 40;
        k->addComponent<UiImage>()->catchTouches = false;
        slider = root->addComponent<UiSlider>();
        slider->fill = fill;
        slider->knob = knob;
        GameObject* l = e.create("listener");
        listener = l->addComponent<Listener>();
        listener->slider = slider;
        slider->onValueChanged.push_back(CallBinding::to(l, "TestSliderListener.heard"));
        // The listener is bound by now, so its empty list in the first test shows that this setter
        // makes no call.
        slider->setValueWithoutNotify(0.5f);
        e.frame(1.f / 60);
    }
    // The finger id is always 0, so successive calls continue one gesture. The default y is the
    // middle of the slider's 450..510.
    void touch(TouchPhase phase, float x, float y = 480) {
        in.feedTouch(0, phase, x, y);
        e.frame(1.f / 60);
    }
    UiBox knobBox() {
        UiBox b;
        EXPECT_TRUE(UiLayer::of(e).boxOf(*knob->gameObject(), b));
        return b;
    }
};

}  // namespace

TEST_F(SliderTest, ATapSetsTheValueUnderTheFingerAndTheKnobAndFillShowIt) {
    EXPECT_TRUE(listener->values.empty()) << "a value set by code tells nobody";
    EXPECT_FLOAT_EQ(fill->fill, 0.5f);
    EXPECT_NEAR(knobBox().cx(), 270, 0.01f);
    touch(TouchPhase::Began, 120 + 75);
    touch(TouchPhase::Ended, 120 + 75);
    EXPECT_FLOAT_EQ(slider->value, 0.25f);
    EXPECT_EQ(listener->values, std::vector<float>{0.25f}) << "told once, with the value already set";
    EXPECT_FLOAT_EQ(fill->fill, 0.25f);
    EXPECT_NEAR(knobBox().cx(), 195, 0.01f);
    EXPECT_NE(trace.str().find(R"("ev":"slider","id":)"), std::string::npos);
    EXPECT_NE(trace.str().find(R"("name":"sld_volume","value":0.25)"), std::string::npos) << trace.str();
}

TEST_F(SliderTest, ADragFollowsTheFingerAndStaysInRangeOutsideTheBox) {
    struct Step { TouchPhase phase; float x, y, want; };
    const Step steps[] = {
        {TouchPhase::Began, 420 - 30, 480, 0.9f},
        {TouchPhase::Moved, 120 + 150, 480, 0.5f},
        {TouchPhase::Moved, 120 + 150, 480, 0.5f},  // no move: nothing new to tell
        {TouchPhase::Moved, 600, 700, 1.f},         // far right and above: held, and full
        {TouchPhase::Moved, -50, 480, 0.f},
        {TouchPhase::Ended, 120 + 60, 200, 0.2f},   // lifted below the box: the last place counts
        {TouchPhase::Began, 100, 300, 0.2f},        // a press elsewhere is not the slider's
        {TouchPhase::Moved, 300, 480, 0.2f},
        {TouchPhase::Ended, 300, 480, 0.2f},
    };
    // The value is (x - 120) / 300 held to 0..1: 390 gives 0.9, 600 gives 1.6 and so 1, and -50
    // falls below zero and so gives 0.
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "finger at " << s.x << ", " << s.y);
        touch(s.phase, s.x, s.y);
        EXPECT_NEAR(slider->value, s.want, 1e-5f);
    }
    EXPECT_EQ(listener->values.size(), 5u) << "one call for each change: 0.9, 0.5, 1, 0, 0.2";
    EXPECT_FALSE(slider->pressed());
}

TEST_F(SliderTest, ACancelledTouchOrASliderThatIsNotInteractableChangesNothing) {
    touch(TouchPhase::Began, 120 + 30);
    EXPECT_NEAR(slider->value, 0.1f, 1e-5f);
    // Were this place used, the value would become 280 / 300, about 0.93.
    touch(TouchPhase::Cancelled, 400);
    EXPECT_NEAR(slider->value, 0.1f, 1e-5f) << "the OS took the finger: it set nothing where it was taken";
    EXPECT_FALSE(slider->pressed());

    slider->interactable = false;
    touch(TouchPhase::Began, 400);
    touch(TouchPhase::Ended, 400);
    EXPECT_NEAR(slider->value, 0.1f, 1e-5f);
    EXPECT_EQ(UiLayer::of(e).hitAt(400, 480), nullptr) << "and it catches no touch";
    EXPECT_EQ(listener->values.size(), 1u);
}

TEST_F(SliderTest, ASliderHiddenDuringADragStopsFollowingAndLetsGo) {
    touch(TouchPhase::Began, 150);
    root->setActive(false);  // the panel it is on goes, the finger still down
    touch(TouchPhase::Moved, 400);
    EXPECT_NEAR(slider->value, 0.1f, 1e-5f) << "a slider that is not shown does not follow";
    touch(TouchPhase::Ended, 400);
    root->setActive(true);
    // No new press came after the slider was shown again; a finger still held would set 180 / 300
    // = 0.6 here.
    touch(TouchPhase::Moved, 300);
    EXPECT_NEAR(slider->value, 0.1f, 1e-5f) << "and it let go of the finger";
}
