#pragma once
// The in-game screens: the running score, the streak text, the pause screen, the
// get-ready countdown after a revive, the pre-death screen with its revive offer
// and 8-second timer, the death screen with the final and best score, the panel
// for a rewarded video that failed to load, the music and sound switches; and,
// for the neighbouring screens, the enemies' health bars, the boss health bar and
// the score pop-ups. It shows what the game tells it and decides nothing, apart
// from the pre-death timer. How each screen looks and moves is scene data: the
// panels' animation controllers answer "appear", "disappear", "fadein", "fadeout".
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/ui/ui_layer.h"
#include "platform/ui/ui_text.h"

namespace sky {

class Enemy;
class Notifications;
class hpBar;

class GUIscript : public ComponentOf<GUIscript> {
public:
    static constexpr const char* kKind = "GUIscript";
    static void define(Kind<GUIscript>& f);
    static inline Ref<GUIscript> instance;

    ObjRef panel_preDeath;
    ObjRef panel_death;
    ObjRef panel_pause;
    ObjRef panel_adFailed;
    std::vector<ObjRef> pauseButtons;  // objects with an animation controller
    Ref<UiText> txt_score;
    Ref<UiText> txt_streak;
    Ref<UiButton> btn_restart;
    Ref<UiButton> btn_pause;
    Ref<UiButton> btn_music;  // with a UiImage on the same object
    Ref<UiButton> btn_sound;
    Ref<UiButton> btn_skipPreDeath;  // with an animation controller
    Ref<UiImage> skipTimerImg;
    render::Sprite musicOn, musicOff, soundOn, soundOff;
    Ref<UiText> txt_finalScore;
    Ref<UiText> txt_bestScore;
    Ref<UiText> txt_getReadyTimer;
    Ref<Animator> streakAnim;
    Ref<Notifications> notifications;
    Template hpBar;
    ObjRef hpBarBoss;
    Ref<UiImage> hpFillBoss;
    ObjRef hpBarParent;
    Color hpBarColor{1, 0.25f, 0.35f, 1};
    Color shieldBarColor{0.3f, 0.75f, 1, 1};
    Template scoreRewardText;

    bool preDeathActive = false;
    float preDeathStartTime = 0;
    static constexpr float preDeathScreenDuration = 8;
    static constexpr float timeTillSkipEnabled = 2.5f;

    void awake() override;
    void start() override;
    void update() override;

    void updateScore(int score);
    void updateStreak(int s);
    void removeStreakText();
    void pauseScreen(bool active);
    void setGetReadyTimerActive(bool active);
    void updateGetReadyTimer(float time);
    void setFinalScore(int score, int best);
    void preDeathScreen();
    void deathScreen();
    void skipPreDeath();
    void revivePlayer();
    void adFailedToLoad();
    void toggleMusic();
    void toggleSound();
    void backToMenu();

    // The health bars and the boss bar.
    void createHpBar(Enemy* e);
    void clearHpBars();
    void setHpBarActive(bool a);
    void updateHpFill(float amount);
    // The score pop-up of a kill.
    void spawnScoreRewardText(int score, Vec3 enemyPos);

    // What the HUD was last told, for the dump and for tests that have no screens.
    bool pauseShown = false;
    bool getReadyShown = false;
    float getReadyValue = 0;
    int scoreShown = 0;
    int streakShown = 0;
    int finalScoreShown = 0, bestScoreShown = 0;
    int preDeathScreens = 0, deathScreens = 0, adFailedPanels = 0;
    int rewardTextShown = 0;
    Vec3 rewardTextAt;
    int hpBarsMade = 0;
    int hpBarsCleared = 0;
    bool bossBarShown = false;
    float bossFill = 0;

    // The text a countdown value shows: rounded to the nearest whole number, a
    // value exactly halfway going to the even neighbour.
    static std::string countdownText(float time);
    // A world point to a position under the screen-space UI (reference pixels).
    Vec3 screenPointOf(Vec3 world) const;
    // The screens up now, by name: "pause", "get-ready", "pre-death", "death",
    // "ad-failed"; and the floating bars alive under hpBarParent.
    std::vector<std::string> screensShown() const;
    std::vector<sky::hpBar*> liveHpBars() const;

private:
    bool preDeathOpen_ = false, deathOpen_ = false, adFailedOpen_ = false;
    uint64_t focusLosses_ = 0;
    Routine preDeathScreenTimer();
    void trigger(const ObjRef& o, const std::string& name);
    void showPauseButton(bool shown);
};

}  // namespace sky
