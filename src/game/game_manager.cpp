/*
 * Keeps the game's pause and game-over flags and tells others of a pause through events. Pausing
 * does not stop this component's own update, so the background goes on drifting and the get-ready
 * countdown can run while the game is paused. A revive relies on that: revivePlayer pauses without
 * the pause screen and sets getReady, then update counts the time and unpauses. The records are
 * not cached here, so each change is a read and a write in the store.
 */
#include "game/game_manager.h"

#include <algorithm>
#include <climits>

#include "enemies/enemy_dead.h"
#include "frontend/audio_manager.h"
#include "game/scene_loader.h"
#include "hud/gui_script.h"
#include "platform/prefs/prefs.h"
#include "player/player.h"
#include "waves/enemy_spawner.h"

namespace sky {

namespace {
RegisterComponent<GameManager> reg;
}

void GameManager::define(Kind<GameManager>& f) {
    f.field("enemyDead", &GameManager::enemyDead)
        .field("playerDead", &GameManager::playerDead)
        .field("spawner", &GameManager::spawner)
        .field("camMaxSaturation", &GameManager::camMaxSaturation).range(0, 1)
        .field("camColorSpeed", &GameManager::camColorSpeed).range(0, 100)
        .field("enemyShield", &GameManager::enemyShield)
        .field("getReadyTimerMax", &GameManager::getReadyTimerMax).range(0, 60)
        .call("pauseGame", &GameManager::pauseGame)
        .call("unPauseGame", &GameManager::unPauseGame)
        .call("revivePlayer", &GameManager::revivePlayer)
        .call("restart", &GameManager::restart)
        .event("OnGamePaused", &GameManager::OnGamePaused)
        .event("OnGameUnPaused", &GameManager::OnGameUnPaused);
}

void GameManager::awake() {
    // Only an empty slot is taken. Unlike the audio manager, a further copy is not destroyed; it
    // just cannot be reached through instance.
    if (!instance) instance = this;
}

void GameManager::start() {
    h = 0.5f;
    mainCam = Camera::main(engine());
    // Low graphics: the camera's bloom and vignette go off for this scene.
    AudioManager* audio = AudioManager::instance.get();
    if (audio && !audio->PP() && mainCam)
        if (auto* pp = mainCam->gameObject()->getComponent<PostProcessing>()) pp->enabled = false;
}

void GameManager::update() {
    float dt = engine().deltaTime();
    colourCycle(dt);
    if (getReady) getReadyCountdown(dt);
}

void GameManager::colourCycle(float dt) {
    if (!mainCam) return;
    // Saturation and value are read back from the camera each frame, but hue lives on in h, since
    // a grey background has no hue to recover. With a speed of 0.1, h gains 0.1 a second and goes
    // from 0.5 to the wrap in about 5 seconds, while value falls 0.05 a second until it is no
    // longer above 0.5.
    Hsv c = rgbToHsv(mainCam->backgroundColor);
    s = c.s;
    v = c.v;
    if (s < camMaxSaturation) s += dt * camColorSpeed;
    h += dt * camColorSpeed;
    if (h > 1) h = 0;  // exactly 0, not the remainder: the drift restarts at red
    if (v > 0.5f) v -= 0.5f * dt * camColorSpeed;
    Color rgb = hsvToRgb(h, s, v);
    rgb.a = 1;
    mainCam->backgroundColor = rgb;
}

void GameManager::getReadyCountdown(float dt) {
    getReadyTimer += dt;
    GUIscript* gui = GUIscript::instance.get();
    if (getReadyTimer >= getReadyTimerMax) {
        unPauseGame();
        getReady = false;
        if (gui) gui->setGetReadyTimerActive(false);
        // The protection starts only once play has resumed, so none of its 3 seconds are spent in
        // the countdown.
        if (Player* p = Player::instance.get()) p->invincibleTime(3);
    }
    // This also runs in the finishing frame, where the result is zero or just below: a limit of 5
    // with the timer at 5.02 passes -0.02.
    if (gui) gui->updateGetReadyTimer(getReadyTimerMax - getReadyTimer);
}

void GameManager::pauseGame(bool gui) {
    if (gui)
        if (GUIscript* g = GUIscript::instance.get()) g->pauseScreen(true);
    paused = true;
    OnGamePaused.raise();
}

void GameManager::unPauseGame() {
    // The screen is hidden even when the pause never showed it, as after a revive. The flag
    // changes before the event, so listeners already see the new state.
    if (GUIscript* g = GUIscript::instance.get()) g->pauseScreen(false);
    paused = false;
    OnGameUnPaused.raise();
}

void GameManager::spawnEnemyDead(Vec3 position, Quat rotation, const render::Material& m) {
    GameObject* o = engine().instantiate(enemyDead, position, rotation);
    if (!o) return;
    if (auto* d = o->getComponent<EnemyDead>()) d->setMaterial(m);
}

void GameManager::spawnPlayerDead(Vec3 position, Quat rotation) {
    engine().instantiate(playerDead, position, rotation);
    // Set whether or not the debris could be created, so the game still ends without it.
    gameOver = true;
}

void GameManager::spawnBulletScatter(Vec3 position, const render::Material& m) {
    // Bullet debris borrows the enemy template and is cut down on the new object: a scale of 0.33
    // on each axis, and its own lifetime and persistence.
    GameObject* o = engine().instantiate(enemyDead, position, Quat::identity());
    if (!o) return;
    o->localScale = {0.33f, 0.33f, 0.33f};
    if (auto* d = o->getComponent<EnemyDead>()) {
        d->setMaterial(m);
        d->lifeTimeMax = 2;
        d->persistence = 0.25f;
    }
}

void GameManager::revivePlayer() {
    // The field is emptied before the player is placed and enabled, so the revived player does not
    // return among the old enemies.
    if (EnemySpawner* sp = spawner.get()) sp->clearEnemies();
    gameOver = false;
    decrementGamesPlayer();
    if (Player* p = Player::instance.get()) {
        p->gameObject()->setPosition({0, -4, 0});
        p->enablePlayer();
        p->Revived(true);
    }
    pauseGame(false);
    getReady = true;
    if (GUIscript* g = GUIscript::instance.get()) g->setGetReadyTimerActive(true);
}

void GameManager::restart() {
    if (SceneLoader* l = SceneLoader::instance.get()) l->loadEndless();
}

// Each record is read from the store at every use and written back at once.
void GameManager::checkBestScore(int score) {
    // Only a strictly higher score is written: with 120 stored, another 120 leaves the store alone
    // and 121 replaces it.
    if (engine().prefs().getInt(records::kBest) < score) engine().prefs().setInt(records::kBest, score);
}

void GameManager::checkBestStreak(int streak) {
    if (engine().prefs().getInt(records::kStreak) < streak) engine().prefs().setInt(records::kStreak, streak);
}

namespace {
// A counter at the end of the 32-bit range stays there rather than wrapping to the
// other end (which would also be undefined behaviour).
void bump(Prefs& p, std::string_view key, int delta) {
    // The sum is made in 64 bits so that it cannot overflow before the clamp: 2147483647 plus 1
    // becomes 2147483648 and is brought back to 2147483647.
    int64_t v = int64_t(p.getInt(key)) + delta;
    v = std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
    p.setInt(key, int32_t(v));
}
}  // namespace

void GameManager::incrementCubesDestroyed() { bump(engine().prefs(), records::kCubes, +1); }

void GameManager::incrementGamesPlayed() { bump(engine().prefs(), records::kGames, +1); }

void GameManager::decrementGamesPlayer() { bump(engine().prefs(), records::kGames, -1); }

}  // namespace sky
