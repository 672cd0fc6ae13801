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
    // A change counts toward the next interstitial, brings the banner back with
    // the menu, and loads the scene at the start of the next frame.
    // TODO: the fade-out and fade-in around it come with the scene transition;
    // until then the request is handled at once, as if the screen were covered.
    void loadScene(int index);
    // The banner goes before the game starts.
    void loadEndless();
};

}  // namespace sky
