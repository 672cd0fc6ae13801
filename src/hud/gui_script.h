#pragma once
// The in-game screens. TODO: pause, pre-death, death and the get-ready countdown
// arrive with the game screens; the game manager and the ship already call these.
// Until then the score and the streak show on plain labels, and the end of a game
// shows one line that says how to go on.
#include <string>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/ui/ui_text.h"

namespace sky {

class Enemy;

class GUIscript : public ComponentOf<GUIscript> {
public:
    static constexpr const char* kKind = "GUIscript";
    static void define(Kind<GUIscript>& f) {
        f.field("txt_score", &GUIscript::txt_score).field("txt_streak", &GUIscript::txt_streak).field("txt_gameOver", &GUIscript::txt_gameOver);
    }
    static inline Ref<GUIscript> instance;

    void awake() override {
        if (!instance) instance = this;
    }
    // Until the screens exist these only remember what they would show.
    void pauseScreen(bool show) { pauseShown = show; }
    void setGetReadyTimerActive(bool active) { getReadyShown = active; }
    void updateGetReadyTimer(float secondsLeft) { getReadyValue = secondsLeft; }
    void updateScore(int score) {
        scoreShown = score;
        if (UiText* t = txt_score.get()) t->setText("SCORE: " + std::to_string(score));
    }
    void updateStreak(int streak) {
        streakShown = streak;
        if (UiText* t = txt_streak.get()) t->setText("STREAK: " + std::to_string(streak));
    }
    void setFinalScore(int score, int best) {
        finalScoreShown = score;
        bestScoreShown = best;
    }
    void preDeathScreen() {
        ++preDeathScreens;
        showGameOver();
    }
    void deathScreen() {
        ++deathScreens;
        showGameOver();
    }
    // STAND-IN until the game screens arrive: the revive button's handler asks for
    // the rewarded video, and the ad-failed panel is only counted.
    void revivePlayer();
    void adFailedToLoad() { ++adFailedPanels; }
    void spawnScoreRewardText(int score, Vec3 enemyPos) {
        rewardTextShown = score;
        rewardTextAt = enemyPos;
    }
    // The enemies' health bars; until they exist these count what they would show.
    void createHpBar(Enemy* /*e*/) { ++hpBarsMade; }
    void clearHpBars() { ++hpBarsCleared; }
    void setHpBarActive(bool a) {
        bossBarShown = a;
        if (a) updateHpFill(1);
    }
    void updateHpFill(float amount) { bossFill = amount; }

    Ref<UiText> txt_score;
    Ref<UiText> txt_streak;
    Ref<UiText> txt_gameOver;

    bool pauseShown = false;
    bool getReadyShown = false;
    float getReadyValue = 0;
    int scoreShown = 0;
    int streakShown = 0;
    int finalScoreShown = 0, bestScoreShown = 0;
    int preDeathScreens = 0, deathScreens = 0;
    int adFailedPanels = 0;
    int rewardTextShown = 0;
    Vec3 rewardTextAt;
    int hpBarsMade = 0;
    int hpBarsCleared = 0;
    bool bossBarShown = false;
    float bossFill = 0;

private:
    void showGameOver() {
        if (UiText* t = txt_gameOver.get()) t->gameObject()->setActive(true);
    }
};

}  // namespace sky
