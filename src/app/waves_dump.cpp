// The ship's lives, score and streak and the wave director's counters in "dump":
//   "player": {"lives", "score", "streak"}  (the top-level "streak" is the stored best)
//   "waves": {"wavesSpawned", "tillGold", "tillBoss", "hpIncrease",
//             "timeBetweenEnemiesMax", "enemySpeed", "holdSpawning"}
#include <string>

#include "app/extensions.h"
#include "app/session.h"
#include "game/game_manager.h"
#include "player/player.h"
#include "waves/enemy_spawner.h"

namespace sky::app {

namespace {

RegisterSessionExtension ext([](Session& s) {
    s.addDumpField([](Trace::Line& line) {
        Player* p = Player::instance.get();
        if (!p) {
            line.raw("player", "null");
            return;
        }
        line.raw("player", "{\"lives\":" + std::to_string(p->lives) + ",\"score\":" + std::to_string(p->score) +
                               ",\"streak\":" + std::to_string(p->streak) + "}");
    });
    s.addDumpField([](Trace::Line& line) {
        GameManager* gm = GameManager::instance.get();
        EnemySpawner* w = gm ? gm->Spawner().get() : nullptr;
        if (!w) {
            line.raw("waves", "null");
            return;
        }
        std::string j = "{\"wavesSpawned\":" + std::to_string(w->wavesSpawned) +
                        ",\"tillGold\":" + std::to_string(w->tillGold) +
                        ",\"tillBoss\":" + std::to_string(w->tillBoss) +
                        ",\"hpIncrease\":" + std::to_string(w->hpIncrease) +
                        ",\"timeBetweenEnemiesMax\":" + Trace::number(w->timeBetweenEnemiesMax) +
                        ",\"enemySpeed\":" + Trace::number(w->enemySpeed) +
                        ",\"holdSpawning\":" + std::to_string(w->holdSpawning.size()) + "}";
        line.raw("waves", j);
    });
});

}  // namespace

}  // namespace sky::app
