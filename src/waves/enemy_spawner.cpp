#include "waves/enemy_spawner.h"

#include <algorithm>

#include "enemies/enemy.h"
#include "game/game_manager.h"
#include "hud/gui_script.h"

namespace sky {

namespace {
RegisterComponent<EnemySpawner> reg;
}

void EnemySpawner::define(Kind<EnemySpawner>& f) {
    f.field("enemy", &EnemySpawner::enemy)
        .field("enemyGold", &EnemySpawner::enemyGold)
        .field("enemyShooter", &EnemySpawner::enemyShooter)
        .field("enemyShooterTripleSimple", &EnemySpawner::enemyShooterTripleSimple)
        .field("enemyShooterTriple", &EnemySpawner::enemyShooterTriple)
        .field("enemyShooterSideways", &EnemySpawner::enemyShooterSideways)
        .field("enemyShooterCross", &EnemySpawner::enemyShooterCross)
        .field("enemyTwister", &EnemySpawner::enemyTwister)
        .field("enemyTwister2", &EnemySpawner::enemyTwister2)
        .field("enemyDasher", &EnemySpawner::enemyDasher)
        .field("enemyShrinker", &EnemySpawner::enemyShrinker)
        .field("spawnY", &EnemySpawner::spawnY).range(-1000, 1000)
        .field("maxX", &EnemySpawner::maxX).range(0, 1000)
        .field("timeBetweenEnemiesMax", &EnemySpawner::timeBetweenEnemiesMax).range(0.1, 600)
        .field("enemySpeed", &EnemySpawner::enemySpeed).range(-1000, 1000)
        .field("tillGoldMax", &EnemySpawner::tillGoldMax).range(1, 1e6)
        .field("tillBossMax", &EnemySpawner::tillBossMax).range(1, 1e6);
}

void EnemySpawner::start() {
    tillGold = tillGoldMax;
    tillBoss = tillBossMax;
    // Half an interval before the first wave: 1 s with the defaults.
    timeBetweenEnemies = timeBetweenEnemiesMax * 0.5f;
}

void EnemySpawner::update() {
    GameManager* gm = GameManager::instance.get();
    if (gm && (gm->Paused() || gm->GameOver())) return;
    for (size_t i = holdSpawning.size(); i-- > 0;)
        if (!holdSpawning[i].get()) holdSpawning.erase(holdSpawning.begin() + std::ptrdiff_t(i));
    // Held back: the countdown stands still until the holding enemies are gone.
    if (!spawning || !holdSpawning.empty()) return;
    timeBetweenEnemies -= engine().deltaTime();
    if (timeBetweenEnemies <= 0) {
        timeBetweenEnemies = timeBetweenEnemiesMax;
        spawnWave();
    }
}

void EnemySpawner::spawnWave() {
    if (!spawning) return;
    if (skips > 0) {
        --skips;
        return;
    }
    // While the next regular cube is to be gold, every call is a regular wave.
    if (tillGold != 0 && specialWavesOn) {
        if (wavesSpawned >= 5 && specialWave()) {
            --tillGold;
            --tillBoss;
            return;
        }
        if (bossWave()) return;
    }
    regularWave();
}

// The special waves that may come instead of a regular one, each roll independent,
// tried in this order; true when one was started.
bool EnemySpawner::specialWave() {
    Random& r = engine().random();
    if (wavesSpawned <= 19) {
        if (r.roll(0.9f)) {
            startRoutine(spawnShrinker());
            return true;
        }
        if (wavesSpawned < 10) return false;
    }
    if (r.roll(0.9f)) {
        startRoutine(spawnDashers());
        return true;
    }
    if (wavesSpawned < 15) return false;
    if (r.roll(0.8f)) {
        startRoutine(spawnShooters());
        return true;
    }
    if (r.roll(0.8f)) {
        startRoutine(spawnShooters2());
        return true;
    }
    if (r.roll(0.8f)) {
        startRoutine(spawnSideWaysShooters());
        return true;
    }
    return false;
}

// A boss may come once the boss countdown has run out. The boss wave resets the
// countdown itself when it places the boss, not here.
bool EnemySpawner::bossWave() {
    if (tillBoss > 0 || wavesSpawned < 15) return false;
    Random& r = engine().random();
    if (r.roll(0.9f)) {
        startRoutine(spawnTwister());
        return true;
    }
    if (r.roll(0.9f)) {
        startRoutine(spawnTwister2());
        return true;
    }
    if (r.roll(0.9f)) {
        startRoutine(spawnShooterTriple());
        return true;
    }
    return false;
}

void EnemySpawner::regularWave() {
    Random& r = engine().random();
    float layout = r.range(0.f, 1.f);
    // Every x is drawn before the first cube exists; the ranges keep the cubes of a
    // wave at least one unit apart.
    std::vector<float> xs;
    if (layout < 1.f / 3.f) {
        xs.push_back(r.range(-maxX, maxX));
    } else if (layout < 11.f / 12.f) {
        xs.push_back(r.range(-maxX, -0.5f));
        xs.push_back(r.range(0.5f, maxX));
    } else {
        float sixth = maxX / 6;
        xs.push_back(r.range(-maxX, -sixth - 0.5f));
        xs.push_back(r.range(0.5f - sixth, sixth - 0.5f));
        xs.push_back(r.range(sixth + 0.5f, maxX));
    }
    // Left to right: the order decides which cube turns gold.
    std::vector<Enemy*> cubes;
    for (float x : xs)
        if (GameObject* g = createEnemy({x, spawnY, 0})) cubes.push_back(g->getComponent<Enemy>());
    for (Enemy* e : cubes) e->Speed(enemySpeed);
    if (GUIscript* gui = GUIscript::instance.get())
        for (Enemy* e : cubes) gui->createHpBar(e);
    // Three cubes are a lot at once: the next expiry of the countdown is left empty.
    if (xs.size() == 3) skips = 1;
    wavesSpawned = saturatingAdd(wavesSpawned, 1);
    if (wavesBetweenLevelUp > 0 && wavesSpawned % wavesBetweenLevelUp == 0) hpIncrease = saturatingAdd(hpIncrease, 1);
    --tillBoss;
}

GameObject* EnemySpawner::createEnemy(Vec3 position) {
    const Template* t;
    if (tillGold != 0) {
        --tillGold;
        t = &enemy;
    } else {
        tillGold = tillGoldMax;
        t = &enemyGold;
    }
    GameObject* g = engine().instantiate(*t, position, Quat::identity(), gameObject());
    if (!g) return nullptr;
    Enemy* e = g->getComponent<Enemy>();
    // Late in a game plain cubes may come shielded; gold cubes never do.
    if (wavesSpawned > 20 && t != &enemyGold && engine().random().roll(0.66f)) e->setShield(5);
    e->LivesMax(e->LivesMax() + float(hpIncrease));
    return g;
}

GameObject* EnemySpawner::createEnemy(Vec3 position, const Template& t) {
    GameObject* g = engine().instantiate(t, position, Quat::identity(), gameObject());
    if (!g) return nullptr;
    Enemy* e = g->getComponent<Enemy>();
    e->LivesMax(e->LivesMax() + float(hpIncrease));
    return g;
}

void EnemySpawner::removeWaveHold(GameObject* g) {
    if (!g) return;
    auto it = std::find(holdSpawning.begin(), holdSpawning.end(), g->ref());
    if (it != holdSpawning.end()) holdSpawning.erase(it);
}

namespace {
void collectActive(GameObject* o, std::vector<GameObject*>& out) {
    for (const ObjRef& r : o->children()) {
        GameObject* c = r.get();
        if (!c || !c->activeInHierarchy()) continue;
        out.push_back(c);
        collectActive(c, out);
    }
}
}  // namespace

void EnemySpawner::clearEnemies() {
    std::vector<GameObject*> found;
    collectActive(gameObject(), found);
    if (GUIscript* gui = GUIscript::instance.get()) gui->clearHpBars();
    holdSpawning.clear();
    // A boss survives the revive and goes on holding back the waves; everything
    // else leaves without dying: no score, no debris, no death event.
    for (GameObject* g : found) {
        Enemy* e = g->getComponent<Enemy>();
        if (!e) continue;  // a part of an enemy goes with its enemy
        if (e->trackHp) holdSpawning.push_back(g->ref());
        else engine().destroy(g);
    }
}

}  // namespace sky
