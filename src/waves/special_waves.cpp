// The scripted special waves of the wave director. Each switches the regular waves
// off, waits one wave interval, places its enemies and switches the waves on again.
#include "waves/enemy_spawner.h"

namespace sky {

// TODO: the enemies of each special wave come with the shooter kinds, the shrinker
// and the bosses. Until then each wave is its lead-in and its end, with nothing
// placed in between, and spawnWave does not pick them (specialWavesOn).
Routine EnemySpawner::leadInOnly() {
    spawning = false;
    // The frame tick has just reset the countdown: this is one full interval.
    co_await waitFor(double(timeBetweenEnemies) * wait);
    spawning = true;
}

Routine EnemySpawner::spawnShrinker() { return leadInOnly(); }
Routine EnemySpawner::spawnDashers() { return leadInOnly(); }
Routine EnemySpawner::spawnShooters() { return leadInOnly(); }
Routine EnemySpawner::spawnShooters2() { return leadInOnly(); }
Routine EnemySpawner::spawnSideWaysShooters() { return leadInOnly(); }
Routine EnemySpawner::spawnTwister() { return leadInOnly(); }
Routine EnemySpawner::spawnTwister2() { return leadInOnly(); }
Routine EnemySpawner::spawnShooterTriple() { return leadInOnly(); }

}  // namespace sky
