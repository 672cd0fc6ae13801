/*
 * Sorts what enters the trigger by tag: a kind whose flag is set is destroyed, while a surviving
 * enemy may release its hold on the spawner's next wave.
 */
#include "projectiles/wall.h"

#include "game/game_manager.h"
#include "waves/enemy_spawner.h"

namespace sky {

namespace {
RegisterComponent<Wall> reg;
}

void Wall::define(Kind<Wall>& f) {
    f.field("destroyEnemies", &Wall::destroyEnemies)
        .field("destroyParticles", &Wall::destroyParticles)
        .field("destroyEnemyBullets", &Wall::destroyEnemyBullets)
        .field("destroyPlayerBullets", &Wall::destroyPlayerBullets)
        .field("removeHoldWave", &Wall::removeHoldWave);
}

void Wall::onTriggerEnter(GameObject& other) {
    const std::string& t = other.tag;
    // What leaves here leaves without dying: no score, no debris, no death event.
    if ((destroyParticles && t == "point") || (destroyEnemies && t == "enemy") ||
        (destroyEnemyBullets && t == "bulletEnemy") || (destroyPlayerBullets && t == "bullet")) {
        // A destroyed enemy needs no release below, because the spawner's update drops holds whose
        // object is gone.
        engine().destroy(&other);
        return;
    }
    // An enemy that holds nothing is not found in the spawner's list, so crossing again changes
    // nothing.
    if (removeHoldWave && t == "enemy")
        if (GameManager* gm = GameManager::instance.get())
            if (EnemySpawner* spawner = gm->Spawner().get()) spawner->removeWaveHold(&other);
}

}  // namespace sky
