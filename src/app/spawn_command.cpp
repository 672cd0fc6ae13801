// "T spawn TEMPLATE X Y [shielded]": a copy of an enemy template at (X, Y, 0),
// made by the wave director as a wave makes it (with the extra lives of the waves
// so far), for tests, screenshots and balance runs; "shielded" gives it the shield
// that late waves give their cubes.
#include <cmath>
#include <cstdlib>

#include "app/extensions.h"
#include "app/session.h"
#include "enemies/enemy.h"
#include "game/game_manager.h"
#include "waves/enemy_spawner.h"

namespace sky::app {

namespace {

RegisterSessionExtension ext([](Session& s) {
    Engine& e = s.engine();
    // The data is read before the script, so a name that is no enemy template is
    // refused with its line before the run starts.
    auto check = [&e](const std::vector<std::string>& a) -> std::string {
        Template t = e.findTemplate(a[0]);
        if (!t) return "no template named '" + a[0] + "'";
        if (!t.get()->getComponent<Enemy>()) return "the template '" + a[0] + "' is not an enemy";
        for (size_t i = 1; i < 3; ++i)
            if (!isNumber(a[i]) || !std::isfinite(std::strtof(a[i].c_str(), nullptr)))
                return "'" + a[i] + "' is not a number of the field";
        if (a.size() == 4 && a[3] != "shielded") return "'" + a[3] + "' is not 'shielded'";
        return {};
    };
    s.addCommand("spawn", {3, 4, "spawn TEMPLATE X Y [shielded]", check}, [&e](const ScriptLine& l) {
        GameManager* gm = GameManager::instance.get();
        EnemySpawner* director = gm ? gm->Spawner().get() : nullptr;
        // Only the game scene has a wave director; elsewhere there is nothing to do.
        if (!director) return;
        Vec3 at{std::strtof(l.args[1].c_str(), nullptr), std::strtof(l.args[2].c_str(), nullptr), 0};
        GameObject* made = director->createEnemy(at, e.findTemplate(l.args[0]));
        if (Enemy* enemy = made && l.args.size() == 4 ? made->getComponent<Enemy>() : nullptr)
            enemy->setShield(5);  // what the waves give a shielded cube
    });
});

}  // namespace

}  // namespace sky::app
