#pragma once
// The UI layer: rectangles laid out on the 540x960 reference screen, images with a
// sprite, a colour and a fill, buttons with click listeners, group opacity over a
// subtree, and the hit test at a screen point.
//
// Layout. An object with a UiRect has a box placed in its parent's box (the nearest
// ancestor with a UiRect; the screen for none). `anchor` names the point or edge of
// the parent box it holds to, and the box's own pivot is the same point:
//   "bottom-left" "bottom" "bottom-right" "left" "center" "right"
//   "top-left" "top" "top-right"              a point: x, y move it, width/height size it
//   "stretch"                                 the whole parent: width/height are added
//                                             to the parent's size, x, y move the centre
//   "stretch-top" "stretch-bottom"            full width at one edge: width is added to
//                                             the parent's width, height is the height
// The object's own position adds to x and y (a copy made at a screen point).
// `pivotX`, `pivotY` (0..1) may set a pivot other than the anchor's, and
// `anchorX`, `anchorY` (0..1 across the parent) a point other than the anchor's
// on that axis (a slider's knob rides on its value this way).
// The screen is the reference screen grown on its long side to the play area's
// shape, so anchored boxes keep to their edges on any window. `offsetX`, `offsetY`
// and `scale` (about the box centre, children included) are what clips animate.
// `opacity` multiplies the opacity of everything below the object.
// `layer` on the root of a tree orders whole trees: a higher layer lies on top of
// a lower one whatever the order they were made in (a fade or an ad that
// survives scene loads stays over the scene loaded under it).
//
//   {"name": "btn_pause", "components": [
//     {"type": "UiRect", "anchor": "top-right", "x": -16, "y": -16, "width": 88, "height": 88},
//     {"type": "UiImage", "sprite": "pause", "color": [1, 1, 1, 0.9]},
//     {"type": "UiButton", "onClick": [{"target": "GameManager", "call": "GameManager.pauseGame"}]}]}
//
// Hit test: the topmost element under the point that catches touches: an image
// with catchTouches, a button, or a slider (ui_slider.h). Drawing order is the scene order, depth first,
// so later siblings and children lie on top. An element that is inactive, disabled,
// a button that is not interactable, or an element whose opacity has reached zero
// (a panel hidden by its controller's resting state) catches nothing.
//
// Buttons: a press that begins on a button and ends over the same button clicks it
// (its listeners run in order and the trace shows {"ev":"click","id":..,"name":..});
// a press that ends elsewhere or is cancelled does nothing. The player's touch
// input asks the hit test before it starts a drag or a volley, so a press on a
// button never does either.
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/render/sprites.h"

namespace sky {

namespace input {
enum class TouchPhase : uint8_t;
}

// Where a box holds to its parent (see above); files name it.
struct UiAnchor {
    int index = 4;  // "center"
    std::string name() const;
    static bool byName(const std::string& n, UiAnchor& out);
    bool operator==(const UiAnchor&) const = default;
};
template <>
struct SceneValue<UiAnchor> {
    static void read(const DataValue& v, UiAnchor& out);
};

// How an image's fill amount cuts it: "horizontal" from the left, or "radial",
// clockwise from the top.
enum class FillMethod : uint8_t { Horizontal, Radial };
template <>
struct SceneValue<FillMethod> {
    static void read(const DataValue& v, FillMethod& out);
};

class UiRect : public ComponentOf<UiRect> {
public:
    static constexpr const char* kKind = "UiRect";
    static void define(Kind<UiRect>& f);

    UiAnchor anchor;
    float x = 0, y = 0;            // reference pixels from the anchor
    float width = 100, height = 100;
    float pivotX = -1, pivotY = -1;  // 0..1 in the box; below 0: the anchor's own
    float anchorX = -1, anchorY = -1;  // 0..1 in the parent; below 0: the anchor's own
    float opacity = 1;             // group opacity of the subtree, 0..1
    float offsetX = 0, offsetY = 0;
    float scale = 1;
    int layer = 0;                 // of a root: trees draw by layer, then creation
};

class UiImage : public ComponentOf<UiImage> {
public:
    static constexpr const char* kKind = "UiImage";
    static void define(Kind<UiImage>& f);

    render::Sprite sprite;         // none: a plain (rounded) rectangle
    Color color = Color::white();
    float fill = 1;                // 0..1
    FillMethod fillMethod = FillMethod::Horizontal;
    float radius = 0;              // corner radius of a plain rectangle, reference pixels
    bool catchTouches = true;

    void setSprite(const render::Sprite& s) { sprite = s; }
    void setFill(float amount) { fill = amount; }
};

class UiButton : public ComponentOf<UiButton> {
public:
    static constexpr const char* kKind = "UiButton";
    static void define(Kind<UiButton>& f);

    std::vector<CallBinding> onClick;  // run in order
    bool interactable = true;

    // Listeners added by code run after those of the scene data.
    void addListener(std::function<void()> fn) { extra_.push_back(std::move(fn)); }
    void click();
    bool pressed() const { return pressedFinger_ >= 0; }
    float popPhase() const { return pop_; }
    void update() override;

    UiButton() = default;
    UiButton(const UiButton& o) : ComponentOf<UiButton>(o), onClick(o.onClick), interactable(o.interactable) {}

private:
    friend class UiLayer;
    std::vector<std::function<void()>> extra_;
    int pressedFinger_ = -1;
    float pop_ = 0;  // > 0 for a short while after a click: the scale overshoots
};

// A text label that stands in the 3D scene: drawn at the screen point of its
// object, at a size in world units, over everything (the menu's records).
class UiWorldText : public ComponentOf<UiWorldText> {
public:
    static constexpr const char* kKind = "UiWorldText";
    static void define(Kind<UiWorldText>& f);

    std::string text;
    float fontSize = 0.8f;         // world units
    Color color = Color::white();
    void setText(const std::string& t);
};

// A box on the screen, in screen pixels (origin bottom left, y up).
struct UiBox {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    float cx() const { return x + w * 0.5f; }
    float cy() const { return y + h * 0.5f; }
};

// One element as laid out this moment.
struct UiPlaced {
    Component* element = nullptr;  // UiImage, UiText, UiButton, UiSlider or UiWorldText
    UiBox box;                     // screen pixels, for the hit test
    UiBox drawBox;                 // as drawn: with a pressed button's dip or pop
    float opacity = 1;             // product of the group opacities above it
    float scale = 1;               // reference pixels to screen pixels, animation included
};

// The engine's UI layer (its Ui service): lays the elements out, answers the hit
// test and runs the buttons.
class UiLayer final : public EngineSystem {
public:
    static constexpr ServiceSlot kSlot = ServiceSlot::Ui;
    // The engine's layer; the first call makes it part of the engine.
    static UiLayer& of(Engine& e);
    explicit UiLayer(Engine& e) : engine_(e) {}

    // Every element of the scene in drawing order, bottom first.
    std::vector<UiPlaced> layout() const;
    // The topmost element under a screen point that catches touches, or null.
    Component* hitAt(float x, float y) const;
    // The screen box of an object's element (false: none, or not laid out).
    bool boxOf(const GameObject& o, UiBox& out) const;
    // The active, interactable, visible button on an object named `name`.
    UiButton* shownButton(const std::string& name) const;

    // Screen pixels per reference pixel, and a screen point in reference pixels.
    static float screenScale(ScreenSize s);
    static Vec3 screenToReference(ScreenSize s, Vec3 screenPoint);

    // Called by the input facility once it has read a frame's touches.
    void touchesRead();

private:
    // A finger on a slider moves its value; a lifted one lets go of it.
    void slide(int finger, float x, input::TouchPhase phase);
    Engine& engine_;
};

}  // namespace sky
