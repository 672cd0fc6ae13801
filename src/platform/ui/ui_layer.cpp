#include "platform/ui/ui_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/render/sprites.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_text.h"

namespace sky {

namespace {
RegisterComponent<UiRect> regRect;
RegisterComponent<UiImage> regImage;
RegisterComponent<UiButton> regButton;
RegisterComponent<UiWorldText> regWorldText;

constexpr float kRefW = 540, kRefH = 960;

struct Anchor {
    const char* name;
    float minX, minY, maxX, maxY;  // anchor region in the parent, 0..1
    float pivotX, pivotY;          // the box's own pivot, 0..1
};
constexpr Anchor kAnchors[] = {
    {"bottom-left", 0, 0, 0, 0, 0, 0},      {"bottom", 0.5f, 0, 0.5f, 0, 0.5f, 0},
    {"bottom-right", 1, 0, 1, 0, 1, 0},     {"left", 0, 0.5f, 0, 0.5f, 0, 0.5f},
    {"center", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {"right", 1, 0.5f, 1, 0.5f, 1, 0.5f},
    {"top-left", 0, 1, 0, 1, 0, 1},         {"top", 0.5f, 1, 0.5f, 1, 0.5f, 1},
    {"top-right", 1, 1, 1, 1, 1, 1},        {"stretch", 0, 0, 1, 1, 0.5f, 0.5f},
    {"stretch-top", 0, 1, 1, 1, 0.5f, 1},   {"stretch-bottom", 0, 0, 1, 0, 0.5f, 0},
};

constexpr int kAnchorCount = int(sizeof kAnchors / sizeof kAnchors[0]);

// Reference pixels of a parent's local frame to screen pixels: p * s + t.
struct Affine {
    float s = 1, tx = 0, ty = 0;
    UiBox map(const UiBox& b) const { return {b.x * s + tx, b.y * s + ty, b.w * s, b.h * s}; }
    Affine scaledAbout(float cx, float cy, float k) const {
        return {s * k, s * cx * (1 - k) + tx, s * cy * (1 - k) + ty};
    }
};

UiBox place(const UiRect& r, const UiBox& parent, Vec3 local) {
    const Anchor* a = &kAnchors[r.anchor.index >= 0 && r.anchor.index < kAnchorCount ? r.anchor.index : 4];
    float ax0 = parent.x + parent.w * a->minX, ax1 = parent.x + parent.w * a->maxX;
    float ay0 = parent.y + parent.h * a->minY, ay1 = parent.y + parent.h * a->maxY;
    if (r.anchorX >= 0) ax0 = ax1 = parent.x + parent.w * r.anchorX;
    if (r.anchorY >= 0) ay0 = ay1 = parent.y + parent.h * r.anchorY;
    float w = std::max(0.f, (ax1 - ax0) + r.width), h = std::max(0.f, (ay1 - ay0) + r.height);
    float pvx = r.pivotX >= 0 ? r.pivotX : a->pivotX, pvy = r.pivotY >= 0 ? r.pivotY : a->pivotY;
    float px = ax0 + (ax1 - ax0) * a->pivotX + r.x + r.offsetX + local.x;
    float py = ay0 + (ay1 - ay0) * a->pivotY + r.y + r.offsetY + local.y;
    return {px - w * pvx, py - h * pvy, w, h};
}

// What a component is to the layout, worked out once per class: the layout runs
// for every hit test, several times a frame, over every component of the UI.
enum Role : uint8_t { kRect = 1, kImage = 2, kText = 4, kButton = 8, kWorldText = 16, kSlider = 32 };
constexpr uint8_t kElement = kImage | kText | kButton | kWorldText | kSlider;

uint8_t roleOf(Component* c) {
    // A small table by the class's type record, as componentAs keeps.
    struct Known {
        const std::type_info* type = nullptr;
        uint8_t role = 0;
    };
    thread_local Known known[64];
    const std::type_info* type = &typeid(*c);
    Known& k = known[((reinterpret_cast<uintptr_t>(type) >> 3) ^ (reinterpret_cast<uintptr_t>(type) >> 9)) & 63];
    if (k.type != type)
        k = {type, uint8_t((dynamic_cast<UiRect*>(c) ? kRect : 0) | (dynamic_cast<UiImage*>(c) ? kImage : 0) |
                           (dynamic_cast<UiText*>(c) ? kText : 0) | (dynamic_cast<UiButton*>(c) ? kButton : 0) |
                           (dynamic_cast<UiWorldText*>(c) ? kWorldText : 0) | (dynamic_cast<UiSlider*>(c) ? kSlider : 0))};
    return k.role;
}

// `aff` places boxes for layout and the hit test; `vis` adds what only shows (a
// pressed button's dip, a click's pop), so a press never moves a button's edge
// away from the finger.
float buttonLook(const UiButton& b) {
    if (b.pressed()) return 0.92f;
    return b.popPhase() > 0 ? 1 + 0.1f * std::sin(b.popPhase() * 3.14159265f) : 1.f;
}

// A walk down from a root: its parents have passed the same test already.
// `only`, when given, is a sorted list of the objects worth walking into (a hit
// test's: the elements that can catch a touch and their ancestors); the boxes of
// what is walked are the same either way, since a box depends only on its own
// parents.
void visit(GameObject* o, const UiBox& parentBox, Affine aff, Affine vis, float opacity, std::vector<UiPlaced>& out,
           const std::vector<const GameObject*>* only = nullptr) {
    if (!o->activeSelf() || o->destroyAskedSelf()) return;
    if (only && !std::binary_search(only->begin(), only->end(), o)) return;
    UiBox box = parentBox;
    // The first rect and the first button, as getComponent would find them.
    UiRect* rect = nullptr;
    UiButton* button = nullptr;
    const auto& comps = o->components();
    // Each component's role, once; an object with more components than this asks again.
    constexpr size_t kKept = 16;
    uint8_t roles[kKept];
    for (size_t i = 0; i < comps.size(); ++i) {
        uint8_t role = roleOf(comps[i].get());
        if (i < kKept) roles[i] = role;
        if (!rect && (role & kRect)) rect = static_cast<UiRect*>(comps[i].get());
        if (!button && (role & kButton)) button = static_cast<UiButton*>(comps[i].get());
    }
    if (rect && rect->enabled) {
        box = place(*rect, parentBox, o->localPosition);
        opacity *= std::clamp(rect->opacity, 0.f, 1.f);
        if (rect->scale != 1) {
            aff = aff.scaledAbout(box.cx(), box.cy(), rect->scale);
            vis = vis.scaledAbout(box.cx(), box.cy(), rect->scale);
        }
    }
    if (button)
        if (float k = buttonLook(*button); k != 1) vis = vis.scaledAbout(box.cx(), box.cy(), k);
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (!c->enabled) continue;
        uint8_t role = i < kKept ? roles[i] : roleOf(c);
        if (!(role & kElement)) continue;
        UiBox own = box;
        if ((role & kText) && !rect) {
            auto* t = static_cast<UiText*>(c);
            own = {parentBox.x + t->x, parentBox.y + t->y, t->width, t->height};
        }
        out.push_back({c, aff.map(own), vis.map(own), opacity, vis.s});
    }
    for (const ObjRef& ch : o->children())
        if (GameObject* c = ch.get()) visit(c, box, aff, vis, opacity, out, only);
}

UiButton* buttonOf(Component* hit) {
    for (GameObject* o = hit ? hit->gameObject() : nullptr; o; o = o->parent())
        if (auto* b = o->getComponent<UiButton>()) return b;
    return nullptr;
}

UiSlider* sliderOf(Component* hit) {
    for (GameObject* o = hit ? hit->gameObject() : nullptr; o; o = o->parent())
        if (auto* s = o->getComponent<UiSlider>()) return s;
    return nullptr;
}

bool catches(const UiPlaced& p) {
    if (p.opacity <= 0.001f) return false;
    uint8_t role = roleOf(p.element);
    if (role & kImage) return static_cast<UiImage*>(p.element)->catchTouches;
    if (role & kButton) return static_cast<UiButton*>(p.element)->interactable;
    if (role & kSlider) return static_cast<UiSlider*>(p.element)->interactable;
    return false;
}

}  // namespace

// ------------------------------------------------------------------ fields

std::string UiAnchor::name() const { return index >= 0 && index < kAnchorCount ? kAnchors[index].name : "?"; }

bool UiAnchor::byName(const std::string& n, UiAnchor& out) {
    for (int i = 0; i < kAnchorCount; ++i)
        if (n == kAnchors[i].name) {
            out.index = i;
            return true;
        }
    return false;
}

void SceneValue<UiAnchor>::read(const DataValue& v, UiAnchor& out) {
    std::string n = v.string();
    if (UiAnchor::byName(n, out)) return;
    std::string known;
    for (const Anchor& a : kAnchors) known += (known.empty() ? "" : ", ") + std::string(a.name);
    v.fail("unknown anchor \"" + n + "\" (" + known + ")");
}

void SceneValue<FillMethod>::read(const DataValue& v, FillMethod& out) {
    std::string n = v.string();
    if (n == "horizontal") out = FillMethod::Horizontal;
    else if (n == "radial") out = FillMethod::Radial;
    else v.fail("unknown fill method \"" + n + "\" (horizontal, radial)");
}

void UiRect::define(Kind<UiRect>& f) {
    f.field("anchor", &UiRect::anchor)
        .field("x", &UiRect::x)
        .field("y", &UiRect::y)
        .field("width", &UiRect::width)
        .field("height", &UiRect::height)
        .field("pivotX", &UiRect::pivotX)
        .field("pivotY", &UiRect::pivotY)
        .field("anchorX", &UiRect::anchorX)
        .field("anchorY", &UiRect::anchorY)
        .field("opacity", &UiRect::opacity).range(0, 1)
        .field("offsetX", &UiRect::offsetX)
        .field("offsetY", &UiRect::offsetY)
        .field("scale", &UiRect::scale)
        .field("layer", &UiRect::layer);
}

void UiImage::define(Kind<UiImage>& f) {
    f.field("sprite", &UiImage::sprite)
        .field("color", &UiImage::color)
        .field("fill", &UiImage::fill)
        .field("fillMethod", &UiImage::fillMethod)
        .field("radius", &UiImage::radius).atLeast(0)
        .field("catchTouches", &UiImage::catchTouches);
}

void UiButton::define(Kind<UiButton>& f) {
    f.field("onClick", &UiButton::onClick).field("interactable", &UiButton::interactable).call("click", &UiButton::click);
}

void UiWorldText::define(Kind<UiWorldText>& f) {
    f.field("text", &UiWorldText::text).field("fontSize", &UiWorldText::fontSize).field("color", &UiWorldText::color);
}

void UiWorldText::setText(const std::string& t) {
    if (t == text) return;
    text = t;
    GameObject* o = gameObject();
    engine().trace().line("text").integer("id", int64_t(o->id())).str("name", o->name).str("text", text);
}

void UiButton::click() {
    GameObject* o = gameObject();
    engine().trace().line("click").integer("id", int64_t(o->id())).str("name", o->name);
    pop_ = 1;
    // Listeners may pause, load a scene or destroy this button: copy what runs.
    auto calls = onClick;
    auto extra = extra_;
    ObjRef self = o->ref();
    for (auto& c : calls) {
        if (!self.get()) return;
        c.invoke();
    }
    for (auto& fn : extra) fn();
}

void UiButton::update() {
    // The pop runs on while the game is paused: a paused game still answers a press.
    if (pop_ > 0) pop_ = std::max(0.f, pop_ - engine().deltaTime() / 0.18f);
}



// ------------------------------------------------------------------ the layer

UiLayer& UiLayer::of(Engine& e) {
    if (UiLayer* l = e.find<UiLayer>()) return *l;
    return e.install(std::make_unique<UiLayer>(e));
}

float UiLayer::screenScale(ScreenSize s) {
    return std::min(float(s.width) / kRefW, float(s.height) / kRefH);
}

Vec3 UiLayer::screenToReference(ScreenSize s, Vec3 p) {
    float k = screenScale(s);
    return {p.x / k, p.y / k, p.z};
}

namespace {

// The roots of every tree that holds one of the elements added, in drawing
// order: by layer, then in the order the scene made them (ids rise with creation).
class Roots {
public:
    void add(Component* c) {
        // Elements come in families (the bars under one layer, a panel's labels):
        // siblings share their parent's root, found once for them.
        GameObject* o = c->gameObject();
        GameObject* parent = o->parent();
        GameObject* r = parent && parent == lastParent_ ? lastRoot_ : o->root();
        lastParent_ = parent;
        lastRoot_ = r;
        if (std::find(roots_.begin(), roots_.end(), r) == roots_.end()) roots_.push_back(r);
    }
    const std::vector<GameObject*>& inDrawingOrder() {
        auto layerOf = [](GameObject* r) {
            UiRect* rect = r->getComponent<UiRect>();
            return rect ? rect->layer : 0;
        };
        std::sort(roots_.begin(), roots_.end(), [&](GameObject* a, GameObject* b) {
            int la = layerOf(a), lb = layerOf(b);
            return la != lb ? la < lb : a->id() < b->id();
        });
        return roots_;
    }

private:
    std::vector<GameObject*> roots_;
    const GameObject* lastParent_ = nullptr;
    GameObject* lastRoot_ = nullptr;
};

}  // namespace

std::vector<UiPlaced> UiLayer::layout() const {
    Engine& e = engine_;
    std::vector<UiPlaced> out;
    ScreenSize scr = e.screen();
    float k = screenScale(scr);
    if (k <= 0) return out;
    UiBox canvas{0, 0, float(scr.width) / k, float(scr.height) / k};
    Roots roots;
    for (UiImage* c : e.each<UiImage>()) roots.add(c);
    for (UiText* c : e.each<UiText>()) roots.add(c);
    for (UiButton* c : e.each<UiButton>()) roots.add(c);
    for (UiWorldText* c : e.each<UiWorldText>()) roots.add(c);
    for (GameObject* r : roots.inDrawingOrder()) visit(r, canvas, {k, 0, 0}, {k, 0, 0}, 1, out);
    // World-space labels: at their object's screen point, sized by distance.
    if (Camera* cam = Camera::main(e)) {
        for (UiPlaced& p : out) {
            if (!(roleOf(p.element) & kWorldText)) continue;
            auto* w = static_cast<UiWorldText*>(p.element);
            Vec3 at = w->gameObject()->position();
            Vec3 s0 = cam->worldToScreenPoint(at);
            Vec3 s1 = cam->worldToScreenPoint(at + Vec3{0, w->fontSize, 0});
            float px = std::fabs(s1.y - s0.y);
            p.scale = px;
            p.box = p.drawBox = {s0.x - 500 * k, s0.y - px, 1000 * k, px * 2};
        }
    }
    return out;
}

Component* UiLayer::hitAt(float x, float y) const {
    // Asked every frame by the player's touch and the bot: walk only the paths to
    // what can catch a touch (buttons, sliders, images that catch), not the
    // labels and the health bars, which never can.
    Engine& e = engine_;
    ScreenSize scr = e.screen();
    float k = screenScale(scr);
    if (k <= 0) return nullptr;
    std::vector<const GameObject*> paths;
    Roots roots;
    auto add = [&](Component* c) {
        // One switched off, or under a closed panel, is never reached by the walk.
        if (!c->gameObject()->activeInHierarchy()) return;
        roots.add(c);
        for (const GameObject* o = c->gameObject(); o; o = o->parent()) paths.push_back(o);
    };
    for (UiImage* c : e.each<UiImage>())
        if (c->catchTouches) add(c);
    for (UiButton* c : e.each<UiButton>()) add(c);
    for (UiSlider* c : e.each<UiSlider>()) add(c);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    UiBox canvas{0, 0, float(scr.width) / k, float(scr.height) / k};
    std::vector<UiPlaced> all;
    for (GameObject* r : roots.inDrawingOrder()) visit(r, canvas, {k, 0, 0}, {k, 0, 0}, 1, all, &paths);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (catches(*it) && it->box.contains(x, y)) return it->element;
    return nullptr;
}

bool UiLayer::boxOf(const GameObject& o, UiBox& out) const {
    for (const UiPlaced& p : layout())
        if (p.element->gameObject() == &o) {
            out = p.box;
            return true;
        }
    return false;
}

UiButton* UiLayer::shownButton(const std::string& name) const {
    for (const UiPlaced& p : layout()) {
        auto* b = componentAs<UiButton>(p.element);
        if (b && b->interactable && p.opacity > 0.001f && b->gameObject()->name == name &&
            b->gameObject()->activeInHierarchy())
            return b;
    }
    return nullptr;
}

void UiLayer::touchesRead() {
    input::Input& in = input::Input::of(engine_);
    for (int i = 0; i < in.touchCount(); ++i) {
        const input::Touch& t = in.touch(i);
        if (t.phase == input::TouchPhase::Began) {
            Component* hit = hitAt(t.x, t.y);
            UiButton* b = buttonOf(hit);
            if (b && b->interactable) b->pressedFinger_ = t.fingerId;
            if (UiSlider* s = sliderOf(hit); s && s->interactable && !b) s->finger_ = t.fingerId;
        }
        slide(t.fingerId, t.x, t.phase);
        if (t.phase == input::TouchPhase::Began) continue;
        if (t.phase != input::TouchPhase::Ended && t.phase != input::TouchPhase::Cancelled) continue;
        // Copy: a click may destroy buttons (a scene change, a pop-up).
        std::vector<UiButton*> pressed;
        for (UiButton* b : engine_.each<UiButton>())
            if (b->pressedFinger_ == t.fingerId) pressed.push_back(b);
        for (UiButton* b : pressed) b->pressedFinger_ = -1;
        if (t.phase != input::TouchPhase::Ended) continue;
        UiButton* over = buttonOf(hitAt(t.x, t.y));
        for (UiButton* b : pressed)
            if (b == over && b->interactable && b->isActiveAndEnabled()) {
                b->click();
                break;
            }
    }
}

void UiLayer::slide(int finger, float x, input::TouchPhase phase) {
    const bool lifted = phase == input::TouchPhase::Ended || phase == input::TouchPhase::Cancelled;
    // Copy: a listener may close the panel the slider is on.
    std::vector<UiSlider*> held;
    for (UiSlider* s : engine_.each<UiSlider>())
        if (s->finger_ == finger) held.push_back(s);
    for (UiSlider* s : held) {
        UiBox box;
        if (phase != input::TouchPhase::Cancelled && s->isActiveAndEnabled() && s->interactable &&
            boxOf(*s->gameObject(), box))
            s->follow(x, box);
        if (lifted) s->finger_ = -1;
    }
}

// Every element on top of the scene, in drawing order.
namespace {
render::RegisterFrameContributor drawUi([](Engine& e, render::RenderFrame& f) {
    for (const UiPlaced& p : UiLayer::of(e).layout()) {
        if (p.opacity <= 0.001f) continue;
        render::UiItem item;
        item.x = p.drawBox.x;
        item.y = p.drawBox.y;
        item.w = p.drawBox.w;
        item.h = p.drawBox.h;
        if (auto* img = componentAs<UiImage>(p.element)) {
            item.color = img->color;
            item.color.a *= p.opacity;
            item.fill = std::clamp(img->fill, 0.f, 1.f);
            item.radialFill = img->fillMethod == FillMethod::Radial;
            int s = img->sprite.empty() ? -1 : render::spriteIndex(img->sprite.name);
            if (s >= 0) {
                item.kind = render::UiItem::Kind::Sprite;
                item.sprite = s;
            } else {
                item.kind = render::UiItem::Kind::Rect;
                item.radius = img->radius * p.scale;
            }
            f.ui.push_back(std::move(item));
        } else if (auto* t = componentAs<UiText>(p.element)) {
            if (t->text.empty()) continue;
            item.kind = render::UiItem::Kind::Text;
            item.color = t->color;
            item.color.a *= p.opacity;
            item.text = t->text;
            item.fontPx = t->fontSize * p.scale;
            item.align = t->align;
            f.ui.push_back(std::move(item));
        } else if (auto* w = componentAs<UiWorldText>(p.element)) {
            if (w->text.empty()) continue;
            item.kind = render::UiItem::Kind::Text;
            item.color = w->color;
            item.color.a *= p.opacity;
            item.text = w->text;
            item.fontPx = p.scale;
            f.ui.push_back(std::move(item));
        }
    }
});
}  // namespace

}  // namespace sky
