// "T wave NAME": the wave director starts the special wave NAME (its starter,
// "spawnDashers", or its short name, "dashers") at its next wave, in place of what
// the draws would give, for tests, screenshots and balance runs.
#include "app/extensions.h"
#include "app/session.h"
#include "game/game_manager.h"
#include "waves/enemy_spawner.h"

namespace sky::app {

namespace {

std::string knownWaves() {
    std::string out;
    for (const EnemySpawner::SpecialWave& w : EnemySpawner::specialWaves()) out += (out.empty() ? "" : ", ") + std::string(w.shortName);
    return out;
}

RegisterSessionExtension ext([](Session& s) {
    auto check = [](const std::vector<std::string>& a) -> std::string {
        if (!EnemySpawner::findSpecialWave(a[0])) return "no special wave named '" + a[0] + "' (one of " + knownWaves() + ")";
        return {};
    };
    s.addCommand("wave", {1, 1, "wave NAME", check}, [](const ScriptLine& l) {
        GameManager* gm = GameManager::instance.get();
        // Only the game scene has a wave director; elsewhere there is nothing to do.
        if (EnemySpawner* director = gm ? gm->Spawner().get() : nullptr) director->forcedWave = l.args[0];
    });
});

}  // namespace

}  // namespace sky::app
