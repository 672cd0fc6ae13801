#pragma once
// The advertising manager: the one place the game talks to the advertising
// service. It keeps the banner up while the menu is, shows an interstitial at
// every third scene change (counted across launches in the records), and turns
// the rewarded video into a revive or the death screen.
#include <string>

#include "platform/ads/ads.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class AdManager : public ComponentOf<AdManager> {
public:
    static constexpr const char* kKind = "AdManager";
    static void define(Kind<AdManager>& k);
    static inline Ref<AdManager> instance;

    // The deployment's identifiers, set by the scene data.
    std::string appID;
    std::string interstitialID;
    std::string bannerID;
    std::string rewardedID;

    ads::Interstitial inter;
    ads::Banner banner;
    ads::Ads* rewarded = nullptr;  // the service's shared rewarded video
    int tillAd = 0;
    int tillAdMax = 3;
    int alreadyPlayed = 0;
    bool rewardedWatched = false;

    // Whether a rewarded video is loaded, as the service says at this moment.
    bool rewardedReady() const;

    void awake() override;
    void start() override;

    void requestInterstitial();
    void requestBanner();
    void requestRewarded();
    void showInterstitial();
    void showRewarded();
    void showBanner();
    void hideBanner();
    void tryAd();

private:
    void requestAds();
    void rewardedCompleted();
    void rewardedClosed();
    void rewardPlayer();
    void adFailedToLoad();
};

}  // namespace sky
