/*
 * Runs the state-based animation of scene objects. Each frame the step advances every enabled
 * controller on an active object. The controller keeps the name and time of its current state, and
 * every AnimState component of that name on its object is applied together as a layer. Triggers
 * only queue up when set; the next advance takes at most one transition, and entering a state
 * applies it at time 0 and fires its time 0 events. The scene readers check tracks, easings and
 * events while loading, because sampling relies on paired keys whose times do not fall.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/render/renderers.h"
#include "platform/ui/ui_layer.h"
#include "platform/ui/ui_text.h"

namespace sky {

namespace {
RegisterComponent<Animator> reg;
RegisterComponent<AnimState> regState;

constexpr float kPi = 3.14159265358979f;

struct Ease {
    const char* name;
    float (*f)(float);
};
// The curves expect t within 0 to 1, which easeByName ensures by clamping. They map 0 to 0 and 1
// to 1, but may leave that range in between.
const Ease kEases[] = {
    {"linear", [](float t) { return t; }},
    {"step", [](float t) { return t < 1 ? 0.f : 1.f; }},
    {"inQuad", [](float t) { return t * t; }},
    {"outQuad", [](float t) { return 1 - (1 - t) * (1 - t); }},
    {"inOutQuad", [](float t) { return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t); }},
    {"inCubic", [](float t) { return t * t * t; }},
    {"outCubic", [](float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }},
    {"inOutCubic", [](float t) { return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t); }},
    {"inOutSine", [](float t) { return 0.5f - 0.5f * std::cos(kPi * t); }},
    // Overshoots a little and settles: the pop of a panel or a text.
    {"outBack", [](float t) {
         // At t = 0.5, u is -0.5 and the result is 1 - 0.338 + 0.425, about 1.088: past the target
         // by 9 percent. At t = 1, u is 0 and the result is exactly 1.
         const float c = 1.70158f, u = t - 1;
         return 1 + (c + 1) * u * u * u + c * u * u;
     }},
    {"inBack", [](float t) {
         // The mirror case: at t = 0.5 this gives 0.338 - 0.425, about -0.088, so the value first
         // backs away from its start.
         const float c = 1.70158f;
         return (c + 1) * t * t * t - c * t * t;
     }},
    {"outElastic", [](float t) {
         // At t = 1 the formula would give about 1.0005, so the ends are returned exactly.
         if (t <= 0 || t >= 1) return t;
         return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
     }},
};

const Ease* findEase(const std::string& n) {
    for (const Ease& e : kEases)
        if (n == e.name) return &e;
    return nullptr;
}

// The track's own easing wins and the state's general one stands in when it is empty. If the name
// chosen is empty or not in the table, t passes through unchanged, which is linear.
float easeOf(const Easing& own, const Easing& fallback, float t) {
    float out = t;
    if (!easeByName(own.empty() ? fallback.name : own.name, t, out)) out = t;
    return out;
}

// Value of a track at time t; false for a track without keys.
bool sample(const Track& track, const Easing& easing, const Easing& fallback, float t, float& out) {
    // Keys lie flat as time, value, time, value. Before the first key its value holds, after the
    // last key the last value holds. When false is returned, out is left untouched.
    const std::vector<float>& k = track.keys;
    if (k.size() < 2) return false;
    if (t <= k[0]) {
        out = k[1];
        return true;
    }
    // With keys 0, 0, 1, 10 and t = 0.25, f is 0.25 and a linear easing gives 2.5. The strict
    // comparison lets two keys share a time to make a jump: at that very moment the later key's
    // value already counts.
    for (size_t i = 2; i + 1 < k.size(); i += 2) {
        if (t < k[i]) {
            float t0 = k[i - 2], t1 = k[i];
            float f = t1 > t0 ? (t - t0) / (t1 - t0) : 1;
            out = k[i - 1] + (k[i + 1] - k[i - 1]) * easeOf(easing, fallback, f);
            return true;
        }
    }
    out = k[k.size() - 1];
    return true;
}

// The animation step of the frame (step 8): every controller of the engine
// advances; clip events may create controllers (they start next frame) or end
// objects (at the end of the frame).
class AnimationStep final : public EngineSystem {
public:
    static constexpr ServiceSlot kSlot = ServiceSlot::Anim;
    // Installs the step on first use, so an engine gets it when its first controller awakes and
    // later ones find it there.
    static AnimationStep& of(Engine& e) {
        if (auto* s = e.find<AnimationStep>()) return *s;
        return e.install(std::make_unique<AnimationStep>());
    }
    // A controller that is disabled or on an inactive object stands still: its time does not move
    // and its pending triggers wait.
    void animate(Engine& e, float dt) override {
        for (Animator* a : e.each<Animator>())
            if (a->enabled && a->gameObject()->activeInHierarchy()) a->advance(dt);
    }
};
}  // namespace

// False for an unknown name, with out untouched; the scene reader for easings also uses this as
// its test of a name.
bool easeByName(const std::string& name, float t, float& out) {
    const Ease* e = findEase(name);
    if (!e) return false;
    out = e->f(std::clamp(t, 0.f, 1.f));
    return true;
}

std::string easeNameList() {
    std::string s;
    for (const Ease& e : kEases) s += (s.empty() ? "" : ", ") + std::string(e.name);
    return s;
}

// ------------------------------------------------------------------ AnimState

void SceneValue<Track>::read(const DataValue& v, Track& out) {
    // Read into a local list and checked before it is handed over. The even count and the order of
    // times are what sample() and length() depend on. Equal neighbouring times are allowed and
    // make a jump.
    std::vector<float> keys;
    SceneValue<std::vector<float>>::read(v, keys);
    if (keys.size() % 2) v.fail("a track is [time, value, time, value, ...]: an even count of numbers");
    for (size_t i = 0; i < keys.size(); i += 2) {
        if (keys[i] < 0) v.fail("times are not negative");
        if (i >= 2 && keys[i] < keys[i - 2]) v.fail("the times of a track must not fall");
    }
    out.keys = std::move(keys);
}

void SceneValue<Easing>::read(const DataValue& v, Easing& out) {
    std::string n = v.string();
    // Only the yes or no matters here. An empty name is accepted and means the fallback easing.
    float dummy;
    if (!n.empty() && !easeByName(n, 0.5f, dummy)) v.fail("unknown easing \"" + n + "\" (" + easeNameList() + ")");
    out.name = n;
}

void SceneValue<Transition>::read(const DataValue& v, Transition& out) {
    std::string t = v.string();
    // Split at the first '>', with text needed on both sides: "open>shown" becomes trigger "open"
    // and state "shown".
    auto gt = t.find('>');
    if (gt == std::string::npos || gt == 0 || gt + 1 == t.size())
        v.fail("a transition is \"trigger>state\", got \"" + t + "\"");
    out = {t.substr(0, gt), t.substr(gt + 1)};
}

void SceneValue<ClipEvent>::read(const DataValue& v, ClipEvent& out) {
    const char* shape = "{\"time\": seconds, \"call\": \"Kind.operation\", \"target\": object path}";
    if (!v.isObject()) v.fail(std::string("an event is ") + shape + ", got " + v.typeName());
    ClipEvent ev;
    for (auto& k : v.keys())
        if (k != "time" && k != "call" && k != "target") v.fail("unknown key '" + k + "' (an event is " + shape + ")");
    auto t = v.at("time");
    if (!t) v.fail(std::string("an event needs a \"time\": ") + shape);
    ev.time = t->number();
    if (ev.time < 0) t->fail("times are not negative");
    auto c = v.at("call");
    if (!c) v.fail(std::string("an event needs a \"call\": ") + shape);
    auto target = v.at("target");
    // Without a target, or with null, the event calls an operation on the object that carries the
    // state.
    GameObject* on = target && !target->isNull() ? v.object(target->string()) : v.self();
    std::string call = c->string();
    const ComponentKind* k = nullptr;
    // The lookup also yields the kind that owns the operation, so a target lacking that component
    // is reported at load and not when the event fires.
    if (!ComponentRegistry::get().findOperation(call, &k)) c->fail("unknown operation \"" + call + "\"");
    if (!findComponentOfKind(*on, *k)) v.fail("object \"" + on->name + "\" has no " + k->name + " for \"" + call + "\"");
    ev.call = CallBinding::to(on, call);
    out = std::move(ev);
}

// color and colorTimes are separate lists matched by index; their lengths are not compared here,
// and apply() uses the shorter one.
void AnimState::define(Kind<AnimState>& f) {
    f.field("name", &AnimState::name)
        .field("duration", &AnimState::duration).atLeast(0)
        .field("loop", &AnimState::loop)
        .field("next", &AnimState::next)
        .field("on", &AnimState::on)
        .field("target", &AnimState::target)
        .field("active", &AnimState::active)
        .field("opacity", &AnimState::opacity)
        .field("x", &AnimState::x)
        .field("y", &AnimState::y)
        .field("scale", &AnimState::scale)
        .field("fill", &AnimState::fill)
        .field("flash", &AnimState::flash)
        .field("color", &AnimState::color)
        .field("colorTimes", &AnimState::colorTimes)
        .field("ease", &AnimState::ease)
        .field("opacityEase", &AnimState::opacityEase)
        .field("moveEase", &AnimState::moveEase)
        .field("scaleEase", &AnimState::scaleEase)
        .field("fillEase", &AnimState::fillEase)
        .field("colorEase", &AnimState::colorEase)
        .field("events", &AnimState::events);
}

float AnimState::length() const {
    // A duration of 0 means derived: the latest last key, colour time or event. An opacity track
    // ending at 0.3 with an event at 0.5 gives 0.5.
    if (duration > 0) return duration;
    float end = 0;
    for (const Track* k : {&active, &opacity, &x, &y, &scale, &fill, &flash})
        if (!k->empty()) end = std::max(end, k->keys[k->keys.size() - 2]);
    if (!colorTimes.empty()) end = std::max(end, colorTimes.back());
    for (auto& ev : events) end = std::max(end, ev.time);
    return end;
}

// The first matching entry wins. An empty result tells advance() that this layer does not answer
// the trigger.
std::string AnimState::transitionFor(const std::string& trigger) const {
    for (auto& t : on)
        if (t.trigger == trigger) return t.state;
    return {};
}

// Only what has a track is written, so a renderer keeps its other values as they were. Flash has
// no easing of its own and uses the state's general one.
void AnimState::applyToMeshes(GameObject& o, float t) const {
    float op = 1, sc = 1, fl = 0;
    const bool hasOpacity = sample(opacity, opacityEase, ease, t, op);
    const bool hasScale = sample(scale, scaleEase, ease, t, sc);
    const bool hasFlash = sample(flash, ease, ease, t, fl);
    if (!hasOpacity && !hasScale && !hasFlash) return;
    // The whole object as one: a ship's debris fades with all its pieces, a
    // shooter flashes with its barrel.
    auto visit = [&](auto& self, GameObject& g) -> void {
        // The walk makes no test for active objects.
        for (auto& c : g.components())
            if (auto* mr = dynamic_cast<MeshRenderer*>(c.get())) {
                if (hasOpacity) mr->opacity = op;
                if (hasScale) mr->drawScale = sc;
                if (hasFlash) mr->flash = fl;
            }
        for (auto& ch : g.children())
            if (GameObject* child = ch.get()) self(self, *child);
    };
    visit(visit, o);
}

void AnimState::apply(GameObject& self, float t) const {
    GameObject* o = target.get();
    if (!o) o = &self;
    // Written by sample() only when it returns true, so each use must stay behind its check.
    float v;
    // Forces the switch onto the key itself. With keys 0, 0, 0.5, 1 the object turns on at 0.5; a
    // linear blend would cross one half at 0.25.
    static const Easing step{"step"};
    if (sample(active, step, step, t, v)) o->setActive(v >= 0.5f);
    if (UiRect* r = o->getComponent<UiRect>()) {
        if (sample(opacity, opacityEase, ease, t, v)) r->opacity = v;
        if (sample(x, moveEase, ease, t, v)) r->offsetX = v;
        if (sample(y, moveEase, ease, t, v)) r->offsetY = v;
        if (sample(scale, scaleEase, ease, t, v)) r->scale = v;
    }
    UiImage* img = o->getComponent<UiImage>();
    if (img && sample(fill, fillEase, ease, t, v)) img->fill = v;
    // UI elements carry no meshes: only scene objects are walked for them.
    if (!o->getComponent<UiRect>()) applyToMeshes(*o, t);
    if (!color.empty()) {
        // Fewer than two usable pairs leave the first colour in place.
        size_t n = std::min(color.size(), colorTimes.size());
        Color c = color.front();
        if (n >= 2 && t > colorTimes[0]) {
            // Past the last time the last colour holds; the loop replaces it when t falls inside a
            // segment. Colours A and B at times 0 and 1 give, at t = 0.25 and linear easing, A
            // moved a quarter of the way to B.
            c = color[n - 1];
            for (size_t i = 1; i < n; ++i)
                if (t < colorTimes[i]) {
                    float span = colorTimes[i] - colorTimes[i - 1];
                    float f = easeOf(colorEase, ease, span > 0 ? (t - colorTimes[i - 1]) / span : 1);
                    const Color &a = color[i - 1], &b = color[i];
                    c = {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
                    break;
                }
        }
        // An image takes the colour before a text does; an object with both has only its image
        // tinted.
        if (img) img->color = c;
        else if (UiText* txt = o->getComponent<UiText>()) txt->color = c;
    }
}

// ------------------------------------------------------------------ Animator

void Animator::define(Kind<Animator>& f) {
    f.field("showFlag", &Animator::showFlag)
        .field("shows", &Animator::shows)
        .field("restingState", &Animator::restingState)
        // So that a control inside a panel can close or open it from scene data.
        .call("appear", &Animator::appear)
        .call("disappear", &Animator::disappear);
}

// Copies the authored settings only. Current state, time, triggers and flags are left out, so a
// copy enters its own resting state in awake().
Animator::Animator(const Animator& o) : ComponentOf<Animator>(o), showFlag(o.showFlag), shows(o.shows), restingState(o.restingState) {}

void Animator::awake() {
    AnimationStep::of(engine());
    // The resting state shows from the first frame: a hidden panel never flashes.
    if (state_.empty()) {
        // With no name given, the first AnimState on the object is the resting one. If none is
        // found the state stays empty and advance() does nothing.
        AnimState* s = restingState.empty() ? gameObject()->getComponent<AnimState>() : findState(restingState);
        if (s) enter(*s);
    }
}

// The first component of that name leads its layers: its loop and next decide for all of them.
AnimState* Animator::findState(const std::string& name) const {
    for (auto& c : gameObject()->components())
        if (auto* s = componentAs<AnimState>(c.get()); s && s->name == name) return s;
    return nullptr;
}

std::vector<AnimState*> Animator::layers(const std::string& name) const {
    std::vector<AnimState*> out;
    for (auto& c : gameObject()->components())
        if (auto* s = componentAs<AnimState>(c.get()); s && s->name == name) out.push_back(s);
    return out;
}

// The name and time are set and the pose applied before events fire, so a called operation already
// finds the new state in place. Time left over from the previous state is dropped.
void Animator::enter(AnimState& s) {
    state_ = s.name;
    time_ = 0;
    GameObject* o = gameObject();
    engine().trace().line("anim").integer("id", int64_t(o->id())).str("name", o->name).str("state", s.name);
    for (AnimState* l : layers(state_)) l->apply(*o, 0);
    // Both ends are 0 and the start is included, so just the events at exactly 0 fire. advance()
    // then leaves out the start, which keeps them from firing twice.
    fireEvents(0, 0, true);
}

void Animator::fireEvents(float from, float to, bool includeFrom) {
    // Copied first: a call may change this controller's states or end its object.
    std::vector<CallBinding> calls;
    for (auto& c : gameObject()->components())
        if (auto* l = componentAs<AnimState>(c.get()); l && l->name == state_)
            for (auto& ev : l->events)
                if ((includeFrom ? ev.time >= from : ev.time > from) && ev.time <= to) calls.push_back(ev.call);
    for (auto& call : calls) call.invoke();
}

void Animator::advance(float dt) {
    AnimState* s = state_.empty() ? nullptr : findState(state_);
    if (!s) return;
    // The same choice as layers(), but into a member vector whose storage is reused from frame to
    // frame.
    std::vector<AnimState*>& ls = advancing_;
    ls.clear();
    for (auto& c : gameObject()->components())
        if (auto* l = componentAs<AnimState>(c.get()); l && l->name == state_) ls.push_back(l);
    // A pending trigger that the current state answers takes its transition.
    for (size_t i = 0; i < pending_.size(); ++i) {
        std::string to;
        for (AnimState* l : ls)
            if (to.empty()) to = l->transitionFor(pending_[i]);
        // A trigger the current state does not answer stays queued for a later state.
        if (to.empty()) continue;
        if (AnimState* t = findState(to)) {
            // Removed before entering, since events fired by enter() may change the queue.
            pending_.erase(pending_.begin() + long(i));
            enter(*t);
            // One transition uses up the frame: dt is not added, and the new state starts moving
            // at the next advance.
            return;
        }
    }
    float len = 0;
    for (AnimState* l : ls) len = std::max(len, l->length());
    // A copy, because the events fired below may change state_.
    const std::string name = state_;
    float before = time_;
    time_ += dt;
    if (s->loop && len > 0 && time_ >= len) {
        // With a length of 1, a time of 0.9 and dt of 0.2, this fires events after 0.9 up to 1;
        // time wraps to 0.1, and events from 0 up to 0.1 follow, those at 0 included.
        fireEvents(before, len, false);
        time_ = std::fmod(time_, len);
        fireEvents(0, time_, true);
    } else {
        fireEvents(before, time_, false);
    }
    // An event moved the controller to another state, whose pose must not be overwritten by the
    // old layers.
    if (state_ != name) return;
    GameObject* o = gameObject();
    // Capped at the longest layer's length, so a finished state holds its final pose.
    for (AnimState* l : ls) l->apply(*o, std::min(time_, len));
    // Without a next state, or with a name that is not found, the controller stays here until a
    // trigger moves it.
    if (!s->loop && time_ >= len && !s->next.empty())
        if (AnimState* n = findState(s->next)) enter(*n);
}

void Animator::setTrigger(const std::string& name) {
    // Setting a trigger again while it waits has no further effect. The history below records
    // every call, dropping the oldest once kHistory are held.
    if (std::find(pending_.begin(), pending_.end(), name) == pending_.end()) pending_.push_back(name);
    if (history_.size() == kHistory) history_.erase(history_.begin());
    history_.push_back(name);
    GameObject* o = gameObject();
    engine().trace().line("anim").integer("id", int64_t(o->id())).str("name", o->name).str("trigger", name);
}

// Withdraws a trigger not yet taken; a transition already made and the history stay as they are.
void Animator::resetTrigger(const std::string& name) {
    auto it = std::find(pending_.begin(), pending_.end(), name);
    if (it != pending_.end()) pending_.erase(it);
}

void Animator::setBool(const std::string& name, bool value) {
    flags_[name] = value;
    GameObject* o = gameObject();
    engine().trace().line("anim").integer("id", int64_t(o->id())).str("name", o->name).str("flag", name).boolean("value", value);
    // Only the flag named by showFlag acts, switching the object in shows at once; other flags are
    // just stored. An empty showFlag turns this off.
    if (!showFlag.empty() && name == showFlag)
        if (GameObject* target = shows.get()) target->setActive(value);
}

// A flag never set reads as false, and asking does not create it.
bool Animator::getBool(const std::string& name) const {
    auto it = flags_.find(name);
    return it != flags_.end() && it->second;
}

// Stored and traced only; advance() does not consult these values.
void Animator::setFloat(const std::string& name, float value) {
    values_[name] = value;
    GameObject* o = gameObject();
    engine().trace().line("anim").integer("id", int64_t(o->id())).str("name", o->name).str("param", name).num("value", value);
}

// A value never set reads as 0.
float Animator::getFloat(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? 0.f : it->second;
}

}  // namespace sky
