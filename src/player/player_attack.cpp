#include "player/player_attack.h"

#include <algorithm>

#include "frontend/audio_manager.h"
#include "game/game_manager.h"
#include "hud/gui_script.h"
#include "platform/render/renderers.h"
#include "player/player.h"
#include "projectiles/bullet.h"

namespace sky {

namespace {
RegisterComponent<PlayerAttack> reg;

void showStreak(int s) {
    if (GUIscript* gui = GUIscript::instance.get()) gui->updateStreak(s);
}
}  // namespace

void PlayerAttack::define(Kind<PlayerAttack>& f) {
    f.field("bullet", &PlayerAttack::bullet)
        .field("bullet_small", &PlayerAttack::bullet_small)
        .field("bullet_big", &PlayerAttack::bullet_big)
        .field("shotSpeed", &PlayerAttack::shotSpeed).range(0.02, 60)
        .field("damage", &PlayerAttack::damage).range(0, 1e6)
        .field("bulletMaterials", &PlayerAttack::bulletMaterials)
        .field("damageUpgradeAmount", &PlayerAttack::damageUpgradeAmount).range(0, 1e6)
        .field("shotSpeedUpgradeAmount", &PlayerAttack::shotSpeedUpgradeAmount).range(0, 60);
}

void PlayerAttack::start() {
    bullet_current = bullet;
    smallBulletOffset = {0.25f, 0, 0};
}

void PlayerAttack::update() {
    // Runs while paused too: the pause stops the bullets, not the gun's cooldown.
    if (shotSpeedTimer > 0) shotSpeedTimer = std::max(shotSpeedTimer - engine().deltaTime(), 0.f);
}

void PlayerAttack::shoot() {
    if (shotSpeedTimer > 0) return;
    const int n = multishot;
    const float nf = float(n);
    const Vec3 muzzle = gameObject()->position() + Vec3{0, 0.5f, 0};
    const render::Material* colour =
        bulletMaterials.empty() ? nullptr : &bulletMaterials[size_t(std::clamp(dmgIndex, 0, int(bulletMaterials.size()) - 1))];
    for (int i = 0; i < n; ++i) {
        GameObject* b = engine().instantiate(bullet_current, muzzle, Quat::identity());
        if (!b) continue;
        if (smallBullets) {
            // The offset carries over between volleys: right, left, right, ... over
            // every small bullet fired.
            b->translate(smallBulletOffset);
            smallBulletOffset = -smallBulletOffset;
        }
        if (Bullet* bc = b->getComponent<Bullet>()) {
            // A volley of n carries (n + 1) / 2 times the damage: more bullets hit
            // harder in total, but each one less.
            bc->Damage((damage + damage / nf) * 0.5f);
            bc->Piercing(piercing);
            if (piercing)
                if (TrailRenderer* trail = bc->Trail()) {
                    trail->enabled = true;
                    if (colour) trail->material = *colour;
                }
            float x = (float(i) - float(n - 1) * 0.5f) / nf;
            bc->MoveDirection(Vec3{x, 1, 0}.normalized());
        }
        if (colour)
            if (auto* mesh = b->getComponentInChildren<MeshRenderer>()) mesh->material = *colour;
    }
    if (AudioManager* audio = AudioManager::instance.get()) audio->shootSound(gameObject()->position().x);
    shotSpeedTimer = shotSpeed;
}

void PlayerAttack::upgradeDamage() {
    damage += damageUpgradeAmount;
    dmgIndex = std::max(0, std::min(dmgIndex + 1, int(bulletMaterials.size()) - 1));
}

void PlayerAttack::upgradeShotSpeed() { shotSpeed = std::max(shotSpeed - shotSpeedUpgradeAmount, shotSpeedMin); }

void PlayerAttack::setSmallBullets() {
    smallBullets = true;
    bullet_current = bullet_small;
    damage -= damageUpgradeAmount;
    upgradeShotSpeed();
    upgradeShotSpeed();
}

void PlayerAttack::setBigBullets() {
    bigBullets = true;
    bullet_current = bullet_big;
    shotSpeed += 2 * shotSpeedUpgradeAmount;
    upgradeDamage();
}

void PlayerAttack::updateLastDamagedEnemy(Component* e) {
    // Damage to a second living enemy breaks the streak at once.
    if (Component* last = lastDamagedEnemy.get(); last && last != e) {
        if (Player* p = Player::instance.get()) p->streak = 0;
        showStreak(0);
    }
    lastDamagedEnemy = e;
}

void PlayerAttack::checkStreak(Component* e) {
    // The death comes before the lethal hit's damage report, so a kill counts only
    // when earlier hits went to this same enemy and to no other since.
    Component* last = lastDamagedEnemy.get();
    Player* p = Player::instance.get();
    if (last && last == e) {
        int s = p ? (p->streak = saturatingAdd(p->streak, 1)) : 0;
        showStreak(s);
        if (GameManager* gm = GameManager::instance.get()) gm->checkBestStreak(s);
    } else {
        if (p) p->streak = 0;
        showStreak(0);
    }
    lastDamagedEnemy = {};
}

}  // namespace sky
