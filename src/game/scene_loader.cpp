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
    transition = gameObject()->getComponent<SceneTransition>();
}

void SceneLoader::loadScene(int index) {
    SceneTransition* t = transition.get();
    if (!t) return;  // scene data without a fade: the request could never run
    t->startFadeOut();
    Ref<SceneLoader> self = this;
    t->OnTransitionDone.subscribe(this, [self, index] {
        if (SceneLoader* l = self.get()) l->handleRequest(index);
    });
}

void SceneLoader::handleRequest(int index) {
    if (AdManager* ads = AdManager::instance.get()) {
        ads->tryAd();
        if (index == 0) ads->showBanner();
    }
    engine().loadScene(index);
    if (SceneTransition* t = transition.get()) t->startFadeIn();
}

void SceneLoader::loadEndless() {
    if (AdManager* ads = AdManager::instance.get()) ads->hideBanner();
    loadScene(1);
}

}  // namespace sky
