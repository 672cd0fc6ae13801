#include "game/scene_loader.h"

#include "ads/ad_manager.h"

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

void SceneLoader::loadScene(int index) {
    if (AdManager* ads = AdManager::instance.get()) {
        ads->tryAd();
        if (index == 0) ads->showBanner();
    }
    engine().loadScene(index);
}

void SceneLoader::loadEndless() {
    if (AdManager* ads = AdManager::instance.get()) ads->hideBanner();
    loadScene(1);
}

}  // namespace sky
