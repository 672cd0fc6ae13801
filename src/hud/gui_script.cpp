/*
 * Relays the game's state to texts, images, animation triggers and health bars, and records what
 * it was told in plain fields that stay right when a scene reference is empty. A lost life offer
 * runs from preDeathScreen to either skipPreDeath, which opens the death screen, or revivePlayer,
 * which asks for the rewarded video. The flag preDeathActive ties update, the timer routine and
 * adFailedToLoad together: once it is cleared, the ring stops draining and the timer no longer
 * ends the screen. World positions pass through screenPointOf before anything is placed on the UI.
 */
#include "hud/gui_script.h"

#include <cmath>

#include "ads/ad_manager.h"
#include "enemies/enemy.h"
#include "frontend/audio_manager.h"
#include "game/game_manager.h"
#include "game/scene_loader.h"
#include "hud/hp_bar.h"
#include "hud/notifications.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/sprites.h"

namespace sky {

namespace {
RegisterComponent<GUIscript> reg;

// Depth first, without the root itself. An inactive child is skipped together with everything
// below it, even if objects down there are active on their own.
void collectActive(GameObject* o, std::vector<GameObject*>& out) {
    for (const ObjRef& c : o->children())
        if (GameObject* ch = c.get(); ch && ch->activeSelf()) {
            out.push_back(ch);
            collectActive(ch, out);
        }
}
}  // namespace

// The strings are the names scene data uses to fill the fields and reach the methods. Renaming a
// member is harmless as long as its string stays the same.
void GUIscript::define(Kind<GUIscript>& f) {
    f.field("panel_preDeath", &GUIscript::panel_preDeath)
        .field("panel_death", &GUIscript::panel_death)
        .field("panel_pause", &GUIscript::panel_pause)
        .field("panel_adFailed", &GUIscript::panel_adFailed)
        .field("pauseButtons", &GUIscript::pauseButtons)
        .field("txt_score", &GUIscript::txt_score)
        .field("txt_streak", &GUIscript::txt_streak)
        .field("btn_restart", &GUIscript::btn_restart)
        .field("btn_pause", &GUIscript::btn_pause)
        .field("btn_music", &GUIscript::btn_music)
        .field("btn_sound", &GUIscript::btn_sound)
        .field("btn_skipPreDeath", &GUIscript::btn_skipPreDeath)
        .field("skipTimerImg", &GUIscript::skipTimerImg)
        .field("musicOn", &GUIscript::musicOn)
        .field("musicOff", &GUIscript::musicOff)
        .field("soundOn", &GUIscript::soundOn)
        .field("soundOff", &GUIscript::soundOff)
        .field("txt_finalScore", &GUIscript::txt_finalScore)
        .field("txt_bestScore", &GUIscript::txt_bestScore)
        .field("txt_getReadyTimer", &GUIscript::txt_getReadyTimer)
        .field("streakAnim", &GUIscript::streakAnim)
        .field("notifications", &GUIscript::notifications)
        .field("hpBar", &GUIscript::hpBar)
        .field("hpBarBoss", &GUIscript::hpBarBoss)
        .field("hpFillBoss", &GUIscript::hpFillBoss)
        .field("hpBarParent", &GUIscript::hpBarParent)
        .field("hpBarColor", &GUIscript::hpBarColor)
        .field("shieldBarColor", &GUIscript::shieldBarColor)
        .field("scoreRewardText", &GUIscript::scoreRewardText)
        .call("skipPreDeath", &GUIscript::skipPreDeath)
        .call("revivePlayer", &GUIscript::revivePlayer)
        .call("toggleMusic", &GUIscript::toggleMusic)
        .call("toggleSound", &GUIscript::toggleSound)
        .call("backToMenu", &GUIscript::backToMenu)
        .call("deathScreen", &GUIscript::deathScreen);
}

// The first one takes the slot; a later one is neither registered nor destroyed, unlike a second
// SceneLoader.
void GUIscript::awake() {
    if (!instance) instance = this;
}

void GUIscript::start() {
    // Takes the current count as the baseline, so that focus lost before this point does not pause
    // the game in the first update.
    focusLosses_ = input::Input::of(engine()).focusLosses();
    AudioManager* audio = AudioManager::instance.get();
    // The listener looks the audio manager up at each press instead of keeping the pointer found
    // here.
    if (UiButton* b = btn_restart.get())
        b->addListener([] {
            if (AudioManager* a = AudioManager::instance.get()) a->playButtonSound();
        });
    // Without an audio manager both switches show as on.
    bool music = !audio || audio->Music(), sound = !audio || audio->Sound();
    if (UiButton* b = btn_music.get())
        if (auto* img = b->gameObject()->getComponent<UiImage>()) img->setSprite(music ? musicOn : musicOff);
    if (UiButton* b = btn_sound.get())
        if (auto* img = b->gameObject()->getComponent<UiImage>()) img->setSprite(sound ? soundOn : soundOff);
}

void GUIscript::update() {
    // A game in play that loses the player's attention pauses with its screen; one
    // already paused, over or counting down is left as it is.
    if (uint64_t n = input::Input::of(engine()).focusLosses(); n != focusLosses_) {
        // Noted even when no pause follows, so a loss during the countdown does not pause the game
        // once play resumes. Several losses between two updates, say from 3 to 5, count as one.
        focusLosses_ = n;
        GameManager* gm = GameManager::instance.get();
        if (gm && !gm->Paused() && !gm->GameOver() && !gm->getReady) gm->pauseGame();
    }
    if (!preDeathActive) return;
    // The ring drains from full to empty over the 8 seconds: 2 seconds in, the fill is 1 - 2/8 =
    // 0.75.
    if (UiImage* img = skipTimerImg.get())
        img->setFill(1 - float(engine().time() - preDeathStartTime) / preDeathScreenDuration);
}

// Built from the flags, not from the panels, in a fixed order that does not depend on which screen
// opened first. More than one can be listed at a time.
std::vector<std::string> GUIscript::screensShown() const {
    std::vector<std::string> out;
    if (pauseShown) out.push_back("pause");
    if (getReadyShown) out.push_back("get-ready");
    if (preDeathOpen_) out.push_back("pre-death");
    if (deathOpen_) out.push_back("death");
    if (adFailedOpen_) out.push_back("ad-failed");
    return out;
}

std::vector<sky::hpBar*> GUIscript::liveHpBars() const {
    std::vector<sky::hpBar*> out;
    if (GameObject* p = hpBarParent.get()) p->getComponentsInChildren(out);
    // A bar already marked for destruction can still be found under the parent, so it is filtered
    // out here.
    std::erase_if(out, [](sky::hpBar* b) { return b->gameObject()->destroyPending(); });
    return out;
}

// A missing object or one without an Animator is passed over, so callers need not check their
// panels first.
void GUIscript::trigger(const ObjRef& o, const std::string& name) {
    if (GameObject* g = o.get())
        if (auto* a = g->getComponent<Animator>()) a->setTrigger(name);
}

void GUIscript::showPauseButton(bool shown) {
    if (UiButton* b = btn_pause.get()) b->gameObject()->setActive(shown);
}

void GUIscript::updateScore(int score) {
    scoreShown = score;
    if (UiText* t = txt_score.get()) t->setText(std::to_string(score));
}

// The text is written from 2 upward and the entrance plays at exactly 2. For 1, 2, 3, 0 that
// means: nothing shown, "STREAK: 2" appears, the number changes to 3 in place, then it disappears
// still reading 3.
void GUIscript::updateStreak(int s) {
    streakShown = s;
    if (s > 1)
        if (UiText* t = txt_streak.get()) t->setText("STREAK: " + std::to_string(s));
    if (s == 0) removeStreakText();
    else if (s == 2)
        if (Animator* a = streakAnim.get()) a->setTrigger("appear");
}

void GUIscript::removeStreakText() {
    if (Animator* a = streakAnim.get()) a->setTrigger("disappear");
}

// The pause button is the opposite of the screen: hidden while it is up, back when it closes.
void GUIscript::pauseScreen(bool active) {
    pauseShown = active;
    trigger(panel_pause, active ? "appear" : "disappear");
    for (const ObjRef& b : pauseButtons) trigger(b, active ? "fadein" : "fadeout");
    showPauseButton(!active);
}

void GUIscript::setGetReadyTimerActive(bool active) {
    getReadyShown = active;
    if (UiText* t = txt_getReadyTimer.get()) t->enabled = active;
}

// For example 2.5 gives "2", while 3.5 gives "4".
std::string GUIscript::countdownText(float time) {
    // nearbyint rounds in the current mode, which is to nearest with ties to even.
    return std::to_string(int(std::nearbyint(time)));
}

void GUIscript::updateGetReadyTimer(float time) {
    getReadyValue = time;
    if (UiText* t = txt_getReadyTimer.get()) {
        std::string s = countdownText(time);
        // Each new whole second pops the number again.
        if (s != t->text)
            if (auto* a = t->gameObject()->getComponent<Animator>()) a->setTrigger("tick");
        // Written after the comparison, which needs the old text. Going from 2.9 to 2.6 keeps "3"
        // and plays no tick; 2.4 turns it into "2" and does.
        t->setText(s);
    }
}

void GUIscript::setFinalScore(int score, int best) {
    finalScoreShown = score;
    bestScoreShown = best;
    if (UiText* t = txt_finalScore.get()) t->setText("SCORE: " + std::to_string(score));
    if (UiText* t = txt_bestScore.get()) t->setText("BEST: " + std::to_string(best));
}

void GUIscript::preDeathScreen() {
    ++preDeathScreens;
    if (GameObject* p = panel_preDeath.get()) p->setActive(true);
    trigger(panel_preDeath, "appear");
    showPauseButton(false);
    if (UiText* t = txt_streak.get()) t->enabled = false;
    preDeathOpen_ = true;
    preDeathActive = true;
    // Same clock as update reads, so the ring and the routine below run side by side.
    preDeathStartTime = float(engine().time());
    startRoutine(preDeathScreenTimer());
}

// Two waits that add up to the full duration: the skip button appears after 2.5 seconds, and the
// remaining 5.5 end the screen.
Routine GUIscript::preDeathScreenTimer() {
    co_await waitFor(timeTillSkipEnabled);
    if (UiButton* b = btn_skipPreDeath.get())
        if (auto* a = b->gameObject()->getComponent<Animator>()) a->setTrigger("appear");
    co_await waitFor(preDeathScreenDuration - timeTillSkipEnabled);
    // adFailedToLoad clears the flag without stopping this routine, so the check keeps the timer
    // from opening the death screen by itself after that.
    if (preDeathActive) skipPreDeath();
}

// Reached from scene data by name or from the timer when the offer runs out; both lead to the
// death screen.
void GUIscript::skipPreDeath() {
    stopAllRoutines();
    preDeathActive = false;
    preDeathOpen_ = false;
    trigger(panel_preDeath, "disappear");
    deathScreen();
}

// Closes the offer and asks for the video; the revive itself does not happen here.
void GUIscript::revivePlayer() {
    preDeathActive = false;
    // A timer left running could end a later offer early. With a revive at 3 seconds and a new
    // offer at 4, the old timer would fire at 8, only 4 seconds into the new one.
    stopAllRoutines();
    preDeathOpen_ = false;
    if (AdManager* ads = AdManager::instance.get()) ads->showRewarded();
    trigger(panel_preDeath, "disappear");
    // Undoes the hiding done by preDeathScreen.
    if (UiText* t = txt_streak.get()) t->enabled = true;
}

void GUIscript::deathScreen() {
    ++deathScreens;
    deathOpen_ = true;
    // The death screen takes over from the failed-ad panel in the record; the panel gets no
    // trigger here.
    adFailedOpen_ = false;
    if (GameObject* p = panel_death.get()) p->setActive(true);
    trigger(panel_death, "appear");
    showPauseButton(false);
    if (UiText* t = txt_streak.get()) t->enabled = false;
}

void GUIscript::adFailedToLoad() {
    ++adFailedPanels;
    adFailedOpen_ = true;
    trigger(panel_adFailed, "appear");
    // Freezes the ring and disarms the automatic skip, leaving the next step to the player.
    preDeathActive = false;
}

void GUIscript::toggleMusic() {
    AudioManager* audio = AudioManager::instance.get();
    if (!audio) return;
    audio->toggleMusic();
    // The icon follows the state read back after the switch, so it cannot drift from what the
    // audio manager holds.
    if (UiButton* b = btn_music.get())
        if (auto* img = b->gameObject()->getComponent<UiImage>()) img->setSprite(audio->Music() ? musicOn : musicOff);
}

void GUIscript::toggleSound() {
    AudioManager* audio = AudioManager::instance.get();
    if (!audio) return;
    audio->toggleSound();
    if (UiButton* b = btn_sound.get())
        if (auto* img = b->gameObject()->getComponent<UiImage>()) img->setSprite(audio->Sound() ? soundOn : soundOff);
}

void GUIscript::backToMenu() {
    // Index 0 is the scene for which the loader also shows the banner again, after the fade-out.
    if (SceneLoader* l = SceneLoader::instance.get()) l->loadScene(0);
}

// ------------------------------------------------------------------ health bars

Vec3 GUIscript::screenPointOf(Vec3 world) const {
    Camera* cam = Camera::main(engine());
    // With no main camera the world point goes through the scaling as if it were a screen point.
    Vec3 s = cam ? cam->worldToScreenPoint(world) : world;
    Vec3 r = UiLayer::screenToReference(engine().screen(), s);
    return {r.x, r.y, 0};
}

void GUIscript::createHpBar(Enemy* e) {
    // Counted before the checks, so requests show up even where no bar can be made.
    ++hpBarsMade;
    GameObject* parent = hpBarParent.get();
    if (!e || !parent || !hpBar) return;
    Vec3 at = screenPointOf(e->gameObject()->position());
    auto make = [&](bool shield, Color c) {
        GameObject* o = engine().instantiate(hpBar, at, Quat{}, parent);
        // Inside this class hpBar names the template field, so the component type needs its sky::
        // prefix.
        if (auto* bar = o ? o->getComponent<sky::hpBar>() : nullptr) {
            bar->setTarget(e, shield);
            bar->setColor(c);
        }
    };
    make(false, hpBarColor);
    // Decided once, from the shield the enemy has at this moment.
    if (e->Shield() > 0) make(true, shieldBarColor);
}

void GUIscript::clearHpBars() {
    ++hpBarsCleared;
    GameObject* parent = hpBarParent.get();
    if (!parent) return;
    // Gathered first, so nothing is destroyed while the children are being walked. The parent
    // stays for later bars, and inactive children are left alone.
    std::vector<GameObject*> found;
    collectActive(parent, found);
    for (GameObject* o : found) engine().destroy(o);
}

void GUIscript::setHpBarActive(bool a) {
    bossBarShown = a;
    if (GameObject* o = hpBarBoss.get()) o->setActive(a);
    // Starts each showing full, or the fill of the previous boss would still be there.
    if (a) updateHpFill(1);
}

void GUIscript::updateHpFill(float amount) {
    bossFill = amount;
    if (UiImage* img = hpFillBoss.get()) img->setFill(amount);
}

void GUIscript::spawnScoreRewardText(int score, Vec3 enemyPos) {
    rewardTextShown = score;
    rewardTextAt = enemyPos;
    if (!scoreRewardText) return;
    // Placed one world unit above the enemy, while rewardTextAt keeps the position as given.
    Vec3 at = screenPointOf(enemyPos + Vec3{0, 1, 0});
    GameObject* o = engine().instantiate(scoreRewardText, at, Quat{}, gameObject());
    if (auto* t = o ? o->getComponent<ScoreRewardText>() : nullptr) t->updateScoreText(score);
}

}  // namespace sky
