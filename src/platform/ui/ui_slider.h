#pragma once
// A slider: a value from 0 to 1 set by a finger along a track. The slider's own
// box (its UiRect) is where it takes the press, so it may be taller than the
// track that shows it. A press on it sets the value under the finger at once (a
// tap), and moving the finger drags it; the value follows the finger across the
// box, from 0 at its left edge to 1 at its right, and stays in 0..1 when the
// finger leaves the box.
//
// What shows the value is data like any other element: the slider sets `fill`'s
// fill amount (an image filled from the left, over the track) and moves `knob`
// along the box (a UiRect whose anchor point across its parent is the value).
//
//   {"name": "sld_music", "components": [
//     {"type": "UiRect", "anchor": "center", "width": 320, "height": 64},
//     {"type": "UiSlider", "value": 1, "fill": "sld_music/fill", "knob": "sld_music/knob",
//      "onValueChanged": [{"target": "Menu", "call": "MainMenu.setMusicVolume"}]}],
//    "children": [...]}
//
// Every change the player makes runs `onValueChanged` in order; the called
// operations read the slider's `value`, as every listener reads what it needs
// from its sender. The trace shows it as {"ev":"slider","id":..,"name":..,"value":..}.
// A value set by code shows at once and tells nobody (a menu showing a stored
// volume must not store it again).
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/ui/ui_layer.h"

namespace sky {

class UiSlider : public ComponentOf<UiSlider> {
public:
    static constexpr const char* kKind = "UiSlider";
    static void define(Kind<UiSlider>& f);

    float value = 1;                       // 0..1
    Ref<UiImage> fill;                     // filled to the value; none: nothing to fill
    Ref<UiRect> knob;                      // placed at the value across the box; none: no knob
    std::vector<CallBinding> onValueChanged;  // run in order at each change by the player
    bool interactable = true;

    // A change by the player: shows it, traces it and runs the listeners when
    // the value moved.
    void setValue(float v);
    // A change by code: shows it and tells nobody.
    void setValueWithoutNotify(float v);
    bool pressed() const { return finger_ >= 0; }

    void awake() override { show(); }

    UiSlider() = default;
    UiSlider(const UiSlider& o)
        : ComponentOf<UiSlider>(o), value(o.value), fill(o.fill), knob(o.knob), onValueChanged(o.onValueChanged),
          interactable(o.interactable) {}

private:
    friend class UiLayer;
    void show();
    // The value under screen x of a finger, over the slider's laid-out box.
    void follow(float x, const UiBox& box);
    int finger_ = -1;
};

}  // namespace sky
