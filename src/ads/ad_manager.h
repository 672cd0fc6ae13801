#pragma once
// The advertising manager. TODO: the interstitial cadence, the banner and the
// rewarded video come with the advertising issue; the ship's death sequence
// already asks whether a rewarded video is ready. Until the service exists this
// only reports what it is told.
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class AdManager : public ComponentOf<AdManager> {
public:
    static constexpr const char* kKind = "AdManager";
    static void define(Kind<AdManager>&) {}
    static inline Ref<AdManager> instance;

    void awake() override {
        if (!instance) instance = this;
    }
    bool rewardedReady() const { return rewardedLoaded; }

    bool rewardedLoaded = false;
};

}  // namespace sky
