#pragma once
// An animation controller: triggers, flags and values, and a state machine whose
// states play clips of keyframed tracks.
//
// The states are the AnimState components on the controller's own object; the
// controller starts in `restingState` (the first state when empty). A state lists
// its transitions as "trigger>state": when a trigger is pending and the current
// state has a transition for it, the transition is taken and the trigger consumed;
// a trigger that the current state has no transition for stays set until one does
// take it. One transition is taken per frame. A clip that has played to its end
// goes on to `next` when that is set.
//
// Clips run in game time in the animation step of the frame, paused game or not
// (screens animate on a paused game). A clip's values are applied to its target
// object (its own object when `target` is unset): `active` sets the object active
// at >= 0.5, `opacity`, `x`, `y` and `scale` drive its UiRect (group opacity,
// position offset, scale), `fill` and `color` its UiImage (or the colour of its
// UiText). On a scene object, `opacity`, `scale` and `flash` drive how the mesh
// renderers at the target and below it are drawn (MeshRenderer's opacity,
// drawScale and flash: the drawing only, never the colliders). A track is a list [time, value, time, value, ...] with rising times;
// between keys the value follows the track's easing ("opacityEase", "moveEase",
// "scaleEase", "fillEase", "colorEase", else the clip's `ease`); `color` holds
// colours whose times are in `colorTimes`. `events` are calls made once each time
// the clip passes their time: {"time": 1, "call": "ScoreRewardText.destroyObject"},
// on the controller's own object unless the event names a "target".
// Several AnimStates may carry the same name: they play together as layers of one
// state, each on its own target (a panel fades while its card slides in); the
// first of them gives the transitions and `next`, the longest the length.
//
//   {"type": "AnimState", "name": "shown", "on": ["disappear>hidden"],
//    "opacity": [0, 0, 0.25, 1], "y": [0, -60, 0.35, 0], "moveEase": "outBack"}
//
// The trace shows each change as an "anim" event:
//   {"ev":"anim","id":..,"name":..,"trigger":"appear"}
//   {"ev":"anim","id":..,"name":..,"state":"shown"}
//   {"ev":"anim","id":..,"name":..,"flag":"shield","value":true}
//   {"ev":"anim","id":..,"name":..,"param":"speed","value":1.5}
// One data binding needs no clip: while the flag named `showFlag` is set, the
// object `shows` is active, and inactive while it is not (the ship's shield bubble).
#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

// A keyframed track: [time, value, time, value, ...] with times that do not fall.
struct Track {
    std::vector<float> keys;
    bool empty() const { return keys.size() < 2; }
};
// An easing curve by name ("linear", "outBack", ...); empty: the clip's own.
struct Easing {
    std::string name;
    bool empty() const { return name.empty(); }
};
// "trigger>state".
struct Transition {
    std::string trigger, state;
};
// A call the clip makes when it passes `time`:
// {"time": 1, "call": "ScoreRewardText.destroyObject"}, with an optional "target"
// object (the controller's own object when absent).
struct ClipEvent {
    float time = 0;
    CallBinding call;
};
template <>
struct SceneValue<Track> {
    static void read(const DataValue& v, Track& out);
};
template <>
struct SceneValue<Easing> {
    static void read(const DataValue& v, Easing& out);
};
template <>
struct SceneValue<Transition> {
    static void read(const DataValue& v, Transition& out);
};
template <>
struct SceneValue<ClipEvent> {
    static void read(const DataValue& v, ClipEvent& out);
    static void remap(ClipEvent& e, const RefMap& m) { SceneValue<CallBinding>::remap(e.call, m); }
};

class AnimState : public ComponentOf<AnimState> {
public:
    static constexpr const char* kKind = "AnimState";
    static void define(Kind<AnimState>& f);

    std::string name;
    float duration = 0;            // 0: the time of the last key or event
    bool loop = false;
    std::string next;
    std::vector<Transition> on;
    ObjRef target;

    Track active, opacity, x, y, scale, fill, flash;
    std::vector<Color> color;
    std::vector<float> colorTimes;
    Easing ease{"linear"};
    Easing opacityEase, moveEase, scaleEase, fillEase, colorEase;
    std::vector<ClipEvent> events;

    float length() const;
    // The state a trigger leads to from here; empty for none.
    std::string transitionFor(const std::string& trigger) const;
    // Sets the clip's values at time t on its target.
    void apply(GameObject& self, float t) const;

private:
    void applyToMeshes(GameObject& target, float t) const;

public:
};

// Easing curves by name; false for an unknown name.
bool easeByName(const std::string& name, float t, float& out);
std::string easeNameList();

class Animator : public ComponentOf<Animator> {
public:
    static constexpr const char* kKind = "Animator";
    static void define(Kind<Animator>& f);

    std::string showFlag;  // empty: no binding
    ObjRef shows;
    std::string restingState;

    void setTrigger(const std::string& name);
    // The two triggers every screen answers, as operations scene data may call.
    void appear() { setTrigger("appear"); }
    void disappear() { setTrigger("disappear"); }
    void resetTrigger(const std::string& name);
    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;
    void setFloat(const std::string& name, float value);
    float getFloat(const std::string& name) const;

    // Triggers set and not yet consumed, oldest first; a trigger already set stays one.
    const std::vector<std::string>& pendingTriggers() const { return pending_; }
    // The most recent triggers set on this controller, oldest first; only the last
    // kHistory are kept, so a controller that lives all game does not grow.
    static constexpr size_t kHistory = 64;
    const std::vector<std::string>& triggerHistory() const { return history_; }

    // The state being played ("" without states) and how long it has played.
    const std::string& currentState() const { return state_; }
    float stateTime() const { return time_; }
    // One step of the animation step of the frame.
    void advance(float dt);

    Animator() = default;
    Animator(const Animator& o);
    void awake() override;

private:
    AnimState* findState(const std::string& name) const;
    std::vector<AnimState*> layers(const std::string& name) const;
    void enter(AnimState& s);
    void fireEvents(float from, float to, bool includeFrom);

    std::vector<std::string> pending_;
    std::vector<std::string> history_;
    std::map<std::string, bool> flags_;
    std::map<std::string, float> values_;
    std::string state_;
    float time_ = 0;
    // The current state's layers while a frame advances it, kept between frames
    // only so that a frame does not allocate them anew; filled afresh each time.
    std::vector<AnimState*> advancing_;
};

}  // namespace sky
