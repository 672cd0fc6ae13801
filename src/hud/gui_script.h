#pragma once
// The in-game screens. TODO: score and streak texts, pause, pre-death, death and
// the get-ready countdown arrive with the game screens; the game manager and the
// ship already call these.
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class GUIscript : public ComponentOf<GUIscript> {
public:
    static constexpr const char* kKind = "GUIscript";
    static void fields(FieldList<GUIscript>&) {}
    static inline Ref<GUIscript> instance;

    void awake() override {
        if (!instance) instance = this;
    }
    // Until the screens exist these only remember what they would show.
    void pauseScreen(bool show) { pauseShown = show; }
    void setGetReadyTimerActive(bool active) { getReadyShown = active; }
    void updateGetReadyTimer(float secondsLeft) { getReadyValue = secondsLeft; }
    void updateScore(int score) { scoreShown = score; }
    void updateStreak(int streak) { streakShown = streak; }
    void setFinalScore(int score, int best) {
        finalScoreShown = score;
        bestScoreShown = best;
    }
    void preDeathScreen() { ++preDeathScreens; }
    void deathScreen() { ++deathScreens; }
    void spawnScoreRewardText(int score, Vec3 enemyPos) {
        rewardTextShown = score;
        rewardTextAt = enemyPos;
    }

    bool pauseShown = false;
    bool getReadyShown = false;
    float getReadyValue = 0;
    int scoreShown = 0;
    int streakShown = 0;
    int finalScoreShown = 0, bestScoreShown = 0;
    int preDeathScreens = 0, deathScreens = 0;
    int rewardTextShown = 0;
    Vec3 rewardTextAt;
};

}  // namespace sky
