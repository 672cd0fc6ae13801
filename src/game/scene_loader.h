#pragma once
// Every scene change the player makes goes through the loader, which survives
// scene loads as a singleton together with its fade.
#include "game/scene_transition.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class SceneLoader : public ComponentOf<SceneLoader> {
public:
    static constexpr const char* kKind = "SceneLoader";
    static void define(Kind<SceneLoader>& k) { k.call("loadEndless", &SceneLoader::loadEndless); }
    static inline Ref<SceneLoader> instance;
    Ref<SceneTransition> transition;

    void awake() override;
    // Fades out; once the screen is covered the request counts toward the next
    // interstitial, brings the banner back with the menu, loads the scene and
    // fades back in.
    void loadScene(int index);
    // The banner goes before the game starts, while the menu still fades out.
    void loadEndless();

private:
    void handleRequest(int index);
};

}  // namespace sky
