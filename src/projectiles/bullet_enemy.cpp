#include "projectiles/bullet_enemy.h"

#include "game/game_manager.h"
#include "player/player.h"

namespace sky {

namespace {
RegisterComponent<BulletEnemy> reg;
}

void BulletEnemy::fixedUpdate() {
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->Paused()) return;
    GameObject* o = gameObject();
    o->setPosition(o->position() + moveDirection * speed * engine().deltaTime());
}

void BulletEnemy::onTriggerEnter(GameObject& other) {
    // Contacts are reported on entry only, so a bullet that lingers in the ship costs
    // one life; it must leave and come back to cost another. The ship itself ignores
    // the call while it is invincible.
    if (other.tag != "player") return;
    if (auto* p = other.getComponent<Player>()) p->loseLife();
}

}  // namespace sky
