#pragma once
// The wave director: the only thing that puts enemies into the game. On a countdown
// it sends down a regular wave of one to three cubes or starts a scripted special
// wave, keeps the counters that make a game harder as it goes on (gold and boss
// countdowns, waves so far, extra lives, the wave interval and descent speed that
// every kill tightens), holds the next wave back while certain enemies are still on
// the field, and clears the field for a revive.
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class Enemy;

class EnemySpawner : public ComponentOf<EnemySpawner> {
public:
    static constexpr const char* kKind = "EnemySpawner";
    static void define(Kind<EnemySpawner>& f);

    // --- scene-set ---
    Template enemy;
    Template enemyGold;
    Template enemyShooter;
    Template enemyShooterTripleSimple;
    Template enemyShooterTriple;
    Template enemyShooterSideways;
    Template enemyShooterCross;
    Template enemyTwister;
    Template enemyTwister2;
    Template enemyDasher;
    Template enemyShrinker;
    float spawnY = 15;
    float maxX = 6;
    float timeBetweenEnemiesMax = 2;
    float enemySpeed = 1;
    int tillGoldMax = 8;
    int tillBossMax = 5;

    // --- internal ---
    float timeBetweenEnemies = 0;
    int tillGold = 0;
    int tillBoss = 0;
    std::vector<ObjRef> holdSpawning;  // references only: the enemies belong to the scene
    int wavesSpawned = 0;
    bool spawning = false;
    int skips = 0;
    int wait = 1;
    int wavesBetweenLevelUp = 10;
    int hpIncrease = 0;

    // TODO: the scripted special waves (shrinker, dashers, shooters, bosses) get
    // their enemies with the shooter kinds. Until then spawnWave leaves them out and
    // every call that is not skipped makes a regular wave; switched on, spawnWave
    // picks them as the full table says and their starters run only the lead-in.
    bool specialWavesOn = false;

    bool Spawning() const { return spawning; }
    void Spawning(bool on) { spawning = on; }
    float TimeBetweenEnemies() const { return timeBetweenEnemiesMax; }
    void TimeBetweenEnemies(float value) {
        if (value > 0.5f) timeBetweenEnemiesMax = value;
    }
    float EnemySpeed() const { return enemySpeed; }
    void EnemySpeed(float value) {
        if (value < 6) enemySpeed = value;
    }

    void start() override;
    void update() override;

    void spawnWave();
    GameObject* createEnemy(Vec3 position);
    GameObject* createEnemy(Vec3 position, const Template& t);
    void removeWaveHold(GameObject* g);
    void clearEnemies();

    // The special waves; spawnWave starts the one it picks at once.
    Routine spawnShrinker();
    Routine spawnDashers();
    Routine spawnShooters();
    Routine spawnShooters2();
    Routine spawnSideWaysShooters();
    Routine spawnTwister();
    Routine spawnTwister2();
    Routine spawnShooterTriple();

private:
    void regularWave();
    bool specialWave();
    bool bossWave();
    // What every special wave does first and last; the enemies come in between.
    Routine leadInOnly();
};

}  // namespace sky
