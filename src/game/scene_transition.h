#pragma once
// The fade between scenes. It sits on the loader's object, which survives scene
// loads, so the overlay that covered the old scene is the one that uncovers the
// new one. The fades themselves are scene data: the object's animation
// controller answers the triggers "fadeout" and "fadein", and the fade-out clip
// calls TransitionDone once the screen is covered.
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/fields.h"

namespace sky {

class SceneTransition : public ComponentOf<SceneTransition> {
public:
    static constexpr const char* kKind = "SceneTransition";
    static void define(Kind<SceneTransition>& k) { k.call("TransitionDone", &SceneTransition::TransitionDone); }

    // The pending load requests, raised once when the fade-out has covered the screen.
    Event OnTransitionDone;
    Ref<Animator> animator;

    void awake() override;
    void startFadeOut();
    void startFadeIn();
    // Hands the covered screen to the pending requests, each exactly once. With
    // none pending (the fade-in may call it too) it does nothing.
    void TransitionDone();

    SceneTransition() = default;
    // A copy starts with no requests of its own.
    SceneTransition(const SceneTransition& o) : ComponentOf<SceneTransition>(o) {}
};

}  // namespace sky
