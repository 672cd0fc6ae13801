#pragma once
// Every scene change the player makes goes through the loader, which survives
// scene loads as a singleton.
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class SceneLoader : public ComponentOf<SceneLoader> {
public:
    static constexpr const char* kKind = "SceneLoader";
    static void define(Kind<SceneLoader>& k) { k.call("loadEndless", &SceneLoader::loadEndless); }
    static inline Ref<SceneLoader> instance;

    void awake() override;
    // TODO: the fade-out, the interstitial count and the banner come with the scene
    // transition; until then a change loads the scene at the start of the next frame.
    void loadScene(int index) { engine().loadScene(index); }
    void loadEndless() { loadScene(1); }
};

}  // namespace sky
