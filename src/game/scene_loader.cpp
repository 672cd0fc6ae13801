#include "game/scene_loader.h"

namespace sky {

namespace {
RegisterComponent<SceneLoader> reg;
}

void SceneLoader::awake() {
    // A scene that carries a loader brings a new copy each time it loads; only the
    // first one stays.
    if (!instance) {
        instance = this;
        engine().dontDestroyOnLoad(gameObject());
    } else if (instance.get() != this) {
        engine().destroy(gameObject());
    }
}

}  // namespace sky
