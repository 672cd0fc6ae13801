#pragma once
// The wave director: the only thing that puts enemies into the game. On a countdown
// it sends down a regular wave of one to three cubes or starts a scripted special
// wave, keeps the counters that make a game harder as it goes on (gold and boss
// countdowns, waves so far, extra lives, the wave interval and descent speed that
// every kill tightens), holds the next wave back while certain enemies are still on
// the field, and clears the field for a revive.
#include <array>
#include <string>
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

    // The special wave a script asked for (`T wave NAME`): started at the next call
    // of spawnWave that is not skipped, in place of what the draws would give.
    std::string forcedWave;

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

    // The eight starters by name, for scripts and reports.
    struct SpecialWave {
        const char* starter;    // "spawnDashers"
        const char* shortName;  // "dashers"
        Routine (EnemySpawner::*start)();
        bool boss;
    };
    static const std::vector<SpecialWave>& specialWaves();
    // By starter or short name; null when there is none of that name.
    static const SpecialWave* findSpecialWave(const std::string& name);
    // How often each special wave was started this game, in the order of the list.
    std::array<int, 8> specialWavesStarted{};

private:
    void regularWave();
    bool trySpecial();
    bool tryBoss();
    void startSpecial(const SpecialWave& w);
    void launch(Routine (EnemySpawner::*starter)());

    // The steps the special waves share.
    WaitAwaiter leadIn();
    Enemy* place(Vec3 at, const Template& t);
    void hold(Enemy* e);
    void healthBar(Enemy* e);
    void lateShield(Enemy* e);
    const Template& shooterFor(float r) const;
    Routine bossWave(const Template& boss);
};

}  // namespace sky
