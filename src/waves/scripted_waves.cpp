// The scripted special waves of the wave director. Each switches the regular waves
// off, waits one wave interval, places its enemies and switches the waves on again;
// most hold the next wave back until their enemies are gone.
#include "enemies/enemy.h"
#include "enemies/enemy_shooter_sideways.h"
#include "hud/gui_script.h"
#include "hud/notifications.h"
#include "waves/enemy_spawner.h"

namespace sky {

namespace {
GUIscript* hud() { return GUIscript::instance.get(); }
}  // namespace

const std::vector<EnemySpawner::SpecialWave>& EnemySpawner::specialWaves() {
    static const std::vector<SpecialWave> list = {
        {"spawnShrinker", "shrinker", &EnemySpawner::spawnShrinker, false},
        {"spawnDashers", "dashers", &EnemySpawner::spawnDashers, false},
        {"spawnShooters", "shooters", &EnemySpawner::spawnShooters, false},
        {"spawnShooters2", "shooters2", &EnemySpawner::spawnShooters2, false},
        {"spawnSideWaysShooters", "sideways", &EnemySpawner::spawnSideWaysShooters, false},
        {"spawnTwister", "twister", &EnemySpawner::spawnTwister, true},
        {"spawnTwister2", "twister2", &EnemySpawner::spawnTwister2, true},
        {"spawnShooterTriple", "shooterTriple", &EnemySpawner::spawnShooterTriple, true},
    };
    return list;
}

const EnemySpawner::SpecialWave* EnemySpawner::findSpecialWave(const std::string& name) {
    for (const SpecialWave& w : specialWaves())
        if (name == w.starter || name == w.shortName) return &w;
    return nullptr;
}

// The regular waves stop at once; then one wave interval as the countdown stands
// now (the frame tick has just reset it), times `wait`.
WaitAwaiter EnemySpawner::leadIn() {
    spawning = false;
    return waitFor(double(timeBetweenEnemies) * wait);
}

Enemy* EnemySpawner::place(Vec3 at, const Template& t) {
    GameObject* g = createEnemy(at, t);
    return g ? g->getComponent<Enemy>() : nullptr;
}

void EnemySpawner::hold(Enemy* e) { holdSpawning.push_back(e->gameObject()->ref()); }

void EnemySpawner::healthBar(Enemy* e) {
    if (GUIscript* gui = hud()) gui->createHpBar(e);
}

// Late in a game a shooter may come shielded. Its bar exists already, so it shows
// no shield bar: the shield is seen on the enemy only.
void EnemySpawner::lateShield(Enemy* e) {
    if (wavesSpawned > 40 && engine().random().range(0.f, 1.f) > 0.66f) e->setShield(5);
}

const Template& EnemySpawner::shooterFor(float r) const {
    if (r > 2.f / 3.f) return enemyShooter;
    if (r > 1.f / 3.f) return enemyShooterTripleSimple;
    return enemyShooterCross;
}

Routine EnemySpawner::spawnShrinker() {
    co_await leadIn();
    if (Enemy* e = place({0, spawnY + 2, 0}, enemyShrinker)) {
        e->Speed(enemySpeed);
        hold(e);
    }
    spawning = true;
}

Routine EnemySpawner::spawnDashers() {
    co_await leadIn();
    Random& rnd = engine().random();
    const int count = rnd.range(15, 20);  // 15 to 19
    for (int i = 0; i < count; ++i) {
        float x = rnd.range(-maxX, maxX);
        // Dashers keep their template's speed and hold nothing back.
        if (Enemy* e = place({x, spawnY, 0}, enemyDasher)) healthBar(e);
        co_await waitFor(0.5);
    }
    spawning = true;
}

Routine EnemySpawner::spawnShooters() {
    co_await leadIn();
    Random& rnd = engine().random();
    for (float side : {-1.f, 1.f}) {
        float m = rnd.range(1.f, maxX);
        float r = rnd.range(0.f, 1.f);
        float d = rnd.range(0.f, 5.f);
        if (Enemy* e = place({side * m, spawnY + d, 0}, shooterFor(r))) {
            healthBar(e);
            hold(e);
            lateShield(e);
        }
    }
    spawning = true;
}

Routine EnemySpawner::spawnShooters2() {
    co_await leadIn();
    Random& rnd = engine().random();
    const int count = rnd.range(4, 8);  // 4 to 7
    for (int i = 0; i < count; ++i) {
        float x = rnd.range(-maxX, maxX);
        float r = rnd.range(0.f, 1.f);
        if (Enemy* e = place({x, spawnY, 0}, shooterFor(r))) {
            healthBar(e);
            hold(e);
            lateShield(e);
        }
        co_await waitFor(4);
    }
    // The shooters still on the field go on holding back the next wave.
    spawning = true;
}

Routine EnemySpawner::spawnSideWaysShooters() {
    co_await leadIn();
    float side = engine().random().range(0.f, 1.f) > 0.5f ? 1.f : -1.f;
    // Outside the spawn band, on alternating sides, two units apart in height; one
    // placed on the right moves to the left.
    for (int i = 1; i <= 3; ++i) {
        if (Enemy* e = place({side * (maxX + 3), spawnY - 1 - 2.f * float(i), 0}, enemyShooterSideways)) {
            if (auto* s = e->gameObject()->getComponent<EnemyShooterSideways>()) s->RightToLeft(side > 0);
            healthBar(e);
            hold(e);
            lateShield(e);
        }
        side = -side;
    }
    spawning = true;
}

Routine EnemySpawner::spawnTwister() { return bossWave(enemyTwister); }
Routine EnemySpawner::spawnTwister2() { return bossWave(enemyTwister2); }
Routine EnemySpawner::spawnShooterTriple() { return bossWave(enemyShooterTriple); }

Routine EnemySpawner::bossWave(const Template& boss) {
    co_await leadIn();
    if (Enemy* e = place({0, spawnY, 0}, boss)) {
        // Its losses drive the single boss bar; it gets no floating bar of its own.
        e->trackHp = true;
        if (GUIscript* gui = hud()) {
            gui->setHpBarActive(true);
            if (Notifications* line = gui->notifications.get()) line->showNotification("BOSS!");
        }
        hold(e);
    }
    spawning = true;
    // Counted from the boss's arrival, not from when it was chosen.
    tillBoss = tillBossMax;
}

}  // namespace sky
