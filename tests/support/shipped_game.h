#pragma once
// The game as it ships: the data folder loaded and one of its scenes started, with
// records in memory and the input facility fed by the test.
#include "platform/core/engine.h"
#include "platform/data/game_data.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"

namespace sky::test {

struct ShippedGame {
    MemoryPrefs store;
    Engine e;
    input::Input& in = input::Input::of(e);
    data::GameData d{e};

    explicit ShippedGame(int scene = 1) {
        e.setPrefs(&store);
        d.loadFolder(data::defaultDataDir());
        e.setSceneSource(&d);
        e.loadSceneNow(scene);
        e.frame(1.f / 60);
    }
};

}  // namespace sky::test
