#include "player/player.h"

#include "ads/ad_manager.h"
#include "frontend/audio_manager.h"
#include "game/game_manager.h"
#include "hud/gui_script.h"
#include "platform/physics/components.h"
#include "platform/prefs/prefs.h"
#include "platform/render/renderers.h"
#include "player/buffs.h"
#include "player/player_attack.h"
#include "player/player_controller.h"
#include "player/player_input.h"

namespace sky {

namespace {
RegisterComponent<Player> reg;
}

void Player::define(Kind<Player>& f) {
    f.field("maxX", &Player::maxX).range(0, 1000)
        .field("maxY", &Player::maxY).range(0, 1000)
        .field("defaultY", &Player::defaultY).range(-1000, 1000)
        .field("livesAtStart", &Player::livesAtStart).range(1, 1e6)
        .field("shield", &Player::shield);
}

void Player::awake() {
    if (!instance) instance = this;
    attack = gameObject()->getComponent<PlayerAttack>();
    buffs = gameObject()->getComponent<sky::Buffs>();
    animator = gameObject()->getComponent<Animator>();
}

void Player::start() {
    gameObject()->setPosition({0, defaultY, 0});
    lives = livesAtStart;
}

void Player::onCollisionEnter(GameObject& other) {
    if (other.tag == "enemy") loseLifeTo(other.name);
}

void Player::Score(int s) {
    score = s;
    if (GUIscript* gui = GUIscript::instance.get()) gui->updateScore(score);
}

void Player::loseLife() {
    if (invincible) return;
    livesLostTo.push_back(hitBy.empty() ? "unknown" : hitBy);
    hitBy.clear();
    --lives;
    // A life lost while others remain has no effect of its own.
    if (lives > 0) return;
    GameObject* o = gameObject();
    GameManager* gm = GameManager::instance.get();
    if (gm) gm->spawnPlayerDead(o->position(), o->rotation());
    if (gm) gm->incrementGamesPlayed();
    if (AudioManager* audio = AudioManager::instance.get()) audio->explodeSound(o->position().x);
    // Its first step (the final score) runs before the ship is switched off.
    startRoutine(showDeathScreen());
    disablePlayer();
}

Routine Player::showDeathScreen() {
    GameManager* gm = GameManager::instance.get();
    if (gm) gm->checkBestScore(score);
    // The best is read back after the check, so a record set in this game shows.
    if (GUIscript* gui = GUIscript::instance.get()) gui->setFinalScore(score, engine().prefs().getInt(records::kBest));
    co_await waitFor(3);
    GUIscript* gui = GUIscript::instance.get();
    if (!gui) co_return;
    // After a revive the advertising manager is not even asked.
    AdManager* ads = AdManager::instance.get();
    if (!revived && ads && ads->rewardedReady())
        gui->preDeathScreen();
    else
        gui->deathScreen();
}

void Player::addScore(int s, const Component& enemy) {
    score = saturatingAdd(score, s);
    if (GUIscript* gui = GUIscript::instance.get()) {
        gui->spawnScoreRewardText(s, enemy.gameObject()->position());
        gui->updateScore(score);
    }
}

void Player::disablePlayer() {
    GameObject* o = gameObject();
    if (GameObject* bubble = shield.get()) bubble->setActive(false);
    if (auto* mesh = o->getComponent<MeshRenderer>()) mesh->enabled = false;
    if (auto* box = o->getComponent<BoxCollider>()) box->enabled = false;
    if (auto* in = o->getComponent<PlayerInput>()) in->enabled = false;
    if (PlayerAttack* a = attack.get()) a->enabled = false;
}

void Player::enablePlayer() {
    GameObject* o = gameObject();
    if (auto* mesh = o->getComponent<MeshRenderer>()) mesh->enabled = true;
    if (auto* box = o->getComponent<BoxCollider>()) box->enabled = true;
    if (auto* in = o->getComponent<PlayerInput>()) {
        in->enabled = true;
        // The drag from before the death must not pull the ship anywhere.
        in->TouchPos(o->position());
        in->TouchStartPos(o->position());
    }
    if (auto* ctl = o->getComponent<PlayerController>()) ctl->resetMovement();
    if (PlayerAttack* a = attack.get()) a->enabled = true;
}

void Player::setShieldActive(bool active) {
    if (Animator* a = animator.get()) a->setBool("shield", active);
    shieldActive = active;
}

void Player::invincibleTime(float time) { startRoutine(setInvincible(time)); }

Routine Player::setInvincible(float duration) {
    // Overlapping runs are not merged: the first to end clears the flag.
    invincible = true;
    co_await waitFor(duration);
    invincible = false;
}

}  // namespace sky
