#pragma once
// Two kinds of short-lived text on the HUD: the notification line, which shows
// one message at a time for about one and a half seconds (a power-up's name,
// "BOSS!"), and the score pop-up "+{0}" where an enemy died, which its own clip
// removes when it has played.
#include <string>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/ui/ui_text.h"

namespace sky {

class Notifications : public ComponentOf<Notifications> {
public:
    static constexpr const char* kKind = "Notifications";
    static void define(Kind<Notifications>& f);

    Ref<UiText> notification;
    Ref<Animator> anim;

    void awake() override;
    void showNotification(const std::string& message);

private:
    Routine disappear();
};

class ScoreRewardText : public ComponentOf<ScoreRewardText> {
public:
    static constexpr const char* kKind = "ScoreRewardText";
    static void define(Kind<ScoreRewardText>& f);

    Ref<UiText> txt;

    void updateScoreText(int score);
    void destroyObject();
};

}  // namespace sky
