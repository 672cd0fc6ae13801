/*
 * Puts short messages and score pop-ups on the HUD. A message sets its text, plays its entrance
 * and leaves through a timed routine, while a pop-up has no timer and stays until destroyObject is
 * called.
 */
#include "hud/notifications.h"

namespace sky {

namespace {
RegisterComponent<Notifications> regNotifications;
RegisterComponent<ScoreRewardText> regReward;
}  // namespace

void Notifications::define(Kind<Notifications>& f) {
    f.field("notification", &Notifications::notification);
}

void Notifications::awake() { anim = gameObject()->getComponent<Animator>(); }

void Notifications::showNotification(const std::string& message) {
    if (UiText* t = notification.get()) t->setText(message);
    if (Animator* a = anim.get()) a->setTrigger("show");
    startRoutine(disappear());
}

Routine Notifications::disappear() {
    co_await waitFor(1.5f);
    if (Animator* a = anim.get()) a->setTrigger("disappear");
}

void ScoreRewardText::define(Kind<ScoreRewardText>& f) {
    // The pop-up's clip reaches destroyObject by this name.
    f.field("txt", &ScoreRewardText::txt).call("destroyObject", &ScoreRewardText::destroyObject);
}

void ScoreRewardText::updateScoreText(int score) {
    // A score of 50 reads "+50".
    if (UiText* t = txt.get()) t->setText("+" + std::to_string(score));
}

void ScoreRewardText::destroyObject() { engine().destroy(gameObject()); }

}  // namespace sky
