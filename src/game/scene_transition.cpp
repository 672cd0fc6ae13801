#include "game/scene_transition.h"

namespace sky {

namespace {
RegisterComponent<SceneTransition> reg;
}

void SceneTransition::awake() { animator = gameObject()->getComponent<Animator>(); }

void SceneTransition::startFadeOut() {
    if (Animator* a = animator.get()) a->setTrigger("fadeout");
}

void SceneTransition::startFadeIn() {
    if (Animator* a = animator.get()) {
        // Requests made while the screen was going dark have all been handled by
        // now; the trigger a later one of them set would only darken the new scene
        // again with nobody waiting for it.
        a->resetTrigger("fadeout");
        a->setTrigger("fadein");
    }
}

void SceneTransition::TransitionDone() {
    if (OnTransitionDone.subscriberCount() == 0) return;
    // The list is taken off before it is raised, so each request runs once, and
    // one made while these run waits for the next fade-out.
    Event pending = std::move(OnTransitionDone);
    OnTransitionDone = Event{};
    pending.raise();
}

}  // namespace sky
