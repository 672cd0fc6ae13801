#pragma once
// The in-game screens. TODO: score and streak texts, pause, pre-death, death and
// the get-ready countdown arrive with the game screens; the game manager already
// calls these.
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class GUIscript : public ComponentOf<GUIscript> {
public:
    static constexpr const char* kKind = "GUIscript";
    static void fields(FieldList<GUIscript>&) {}
    static inline Ref<GUIscript> instance;

    void awake() override {
        if (!instance) instance = this;
    }
    // Until the screens exist these only remember what they would show.
    void pauseScreen(bool show) { pauseShown = show; }
    void setGetReadyTimerActive(bool active) { getReadyShown = active; }
    void updateGetReadyTimer(float secondsLeft) { getReadyValue = secondsLeft; }

    bool pauseShown = false;
    bool getReadyShown = false;
    float getReadyValue = 0;
};

}  // namespace sky
