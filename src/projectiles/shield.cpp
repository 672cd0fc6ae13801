#include "projectiles/shield.h"

#include "player/player.h"
#include "projectiles/damageable.h"

namespace sky {

namespace {
RegisterComponent<Shield> reg;
}

void Shield::onTriggerEnter(GameObject& other) {
    // Every contact starts its own switch-off, so the shield goes 1 s after the
    // first; those that follow within that second only repeat it.
    if (other.tag == "enemy") {
        startRoutine(disableShield());
        if (auto* target = other.getComponent<Damageable>()) target->loseLife(kRamDamage);
    } else if (other.tag == "bulletEnemy") {
        startRoutine(disableShield());
        engine().destroy(&other);
    }
}

// Runs on the bubble: when the ship's death deactivates the bubble within the
// second, the routine is dropped and the shield flag stays as it was.
Routine Shield::disableShield() {
    co_await waitFor(1);
    if (Player* p = Player::instance.get()) p->setShieldActive(false);
}

}  // namespace sky
