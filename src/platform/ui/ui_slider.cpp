/*
 * Turns a finger's screen x into a fraction of the box, drops repeats, then shows the value on the
 * fill and knob before the listeners run.
 */
#include "platform/ui/ui_slider.h"

#include <algorithm>
#include <cmath>

namespace sky {

namespace {
RegisterComponent<UiSlider> reg;

// std::clamp passes NaN through, and NaN equals nothing, so setValue's repeat test would never
// stop it.
float unit(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }
}  // namespace

void UiSlider::define(Kind<UiSlider>& f) {
    f.field("value", &UiSlider::value).range(0, 1)
        .field("fill", &UiSlider::fill)
        .field("knob", &UiSlider::knob)
        .field("onValueChanged", &UiSlider::onValueChanged)
        .field("interactable", &UiSlider::interactable);
}

void UiSlider::show() {
    if (UiImage* i = fill.get()) i->setFill(value);
    if (UiRect* k = knob.get()) k->anchorX = value;
}

void UiSlider::setValueWithoutNotify(float v) {
    value = unit(v);
    show();
}

void UiSlider::setValue(float v) {
    v = unit(v);
    if (v == value) return;
    setValueWithoutNotify(v);
    GameObject* o = gameObject();
    engine().trace().line("slider").integer("id", int64_t(o->id())).str("name", o->name).num("value", value);
    // Listeners may close the panel this slider is on: copy what runs.
    auto calls = onValueChanged;
    ObjRef self = o->ref();
    for (auto& c : calls) {
        // Tested before each call: the previous listener may have destroyed this slider.
        if (!self.get()) return;
        c.invoke();
    }
}

void UiSlider::follow(float x, const UiBox& box) {
    // Avoids dividing by zero; x 240 over a box at 80, 320 wide, gives 0.5.
    if (box.w <= 0) return;
    setValue((x - box.x) / box.w);
}

}  // namespace sky
