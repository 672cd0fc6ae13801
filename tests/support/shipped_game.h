#pragma once
// The game as it ships: the data folder loaded and one of its scenes started, with
// records in memory and the input facility fed by the test.
#include "platform/core/engine.h"
#include "platform/data/game_data.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"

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

// The game scene's main camera as its data sets it up, for tests that look for
// things where the game's camera puts them on the screen.
inline render::CameraView shippedGameCamera() {
    Engine e;
    data::GameData d(e);
    d.loadFolder(data::defaultDataDir());
    e.setSceneSource(&d);
    e.loadSceneNow(1);
    Camera* cam = Camera::main(e);
    return cam ? cam->view() : render::CameraView{};
}

}  // namespace sky::test
