#include "ads/ad_manager.h"

#include "game/game_manager.h"
#include "hud/gui_script.h"
#include "platform/prefs/prefs.h"

namespace sky {

namespace {
RegisterComponent<AdManager> reg;
}

void AdManager::define(Kind<AdManager>& k) {
    k.field("appID", &AdManager::appID)
        .field("interstitialID", &AdManager::interstitialID)
        .field("bannerID", &AdManager::bannerID)
        .field("rewardedID", &AdManager::rewardedID)
        .call("tryAd", &AdManager::tryAd)
        .call("showBanner", &AdManager::showBanner)
        .call("hideBanner", &AdManager::hideBanner)
        .call("showRewarded", &AdManager::showRewarded);
}

void AdManager::awake() {
    // One manager per launch: a copy brought by a reloaded scene removes itself
    // before its start hook could run.
    if (instance) {
        if (instance.get() != this) engine().destroy(gameObject());
        return;
    }
    instance = this;
    engine().dontDestroyOnLoad(gameObject());
}

void AdManager::start() {
    ads::Ads::of(engine()).initialize(appID);
    requestAds();
    Prefs& p = engine().prefs();
    alreadyPlayed = p.getInt(records::kPlayed);
    tillAd = alreadyPlayed >= 1 ? p.getInt(records::kAd) : tillAdMax;
    p.setInt(records::kPlayed, 1);
}

void AdManager::requestAds() {
    requestInterstitial();
    requestBanner();
    requestRewarded();
    showBanner();
    // Once per launch, since only the first manager of a launch starts.
    ads::Ads* service = &ads::Ads::of(engine());
    service->OnRewarded.subscribe(this, [this] { rewardPlayer(); });
    service->OnRewardedFailedToLoad.subscribe(this, [this] { adFailedToLoad(); });
    service->OnRewardedClosed.subscribe(this, [this] { rewardedClosed(); });
    service->OnRewardedCompleted.subscribe(this, [this] { rewardedCompleted(); });
}

void AdManager::requestInterstitial() {
    ads::Ads* service = &ads::Ads::of(engine());
    inter = service->createInterstitial(interstitialID);
    service->load(inter);
}

void AdManager::requestBanner() {
    ads::Ads* service = &ads::Ads::of(engine());
    banner = service->createBanner(bannerID, ads::BannerSize::Standard, ads::BannerPosition::Bottom);
    service->load(banner);
}

void AdManager::requestRewarded() {
    rewarded = &ads::Ads::of(engine());
    rewarded->loadRewarded(rewardedID);
}

bool AdManager::rewardedReady() const { return rewarded && rewarded->rewardedLoaded(); }

void AdManager::showInterstitial() {
    ads::Ads* service = &ads::Ads::of(engine());
    if (service->isLoaded(inter)) service->show(inter);
    requestInterstitial();
}

void AdManager::showRewarded() {
    if (!rewarded) return;
    if (rewarded->rewardedLoaded()) {
        rewarded->showRewarded();
    } else if (GUIscript* gui = GUIscript::instance.get()) {
        // No video to show: the revive offer has just been closed, and a reload
        // that succeeds would report nothing the game waits for, leaving no
        // screen and no way on. Say at once that the video could not be had.
        gui->adFailedToLoad();
    }
    requestRewarded();  // the next video loads while this one plays
}

void AdManager::showBanner() {
    ads::Ads::of(engine()).show(banner);
}

void AdManager::hideBanner() {
    ads::Ads::of(engine()).hide(banner);
}

void AdManager::tryAd() {
    --tillAd;
    engine().prefs().setInt(records::kAd, tillAd);
    if (tillAd <= 0) {
        showInterstitial();
        tillAd = tillAdMax;  // not stored: a relaunch finds the value written above
    }
}

void AdManager::rewardedCompleted() { rewardedWatched = true; }

void AdManager::rewardPlayer() {
    // The reward alone revives.
    if (GameManager* gm = GameManager::instance.get()) gm->revivePlayer();
}

void AdManager::rewardedClosed() {
    if (!rewardedWatched) {
        if (GUIscript* gui = GUIscript::instance.get()) gui->deathScreen();
    } else {
        rewardedWatched = false;
    }
}

void AdManager::adFailedToLoad() {
    // A failure matters only to a game waiting on its revive: the ship is gone and
    // no video is up. At the menu there is no game screen; in a running game, or
    // behind the video being watched, it belongs to the load of a later video.
    GUIscript* gui = GUIscript::instance.get();
    GameManager* gm = GameManager::instance.get();
    if (!gui || !gm || !gm->GameOver()) return;
    if (rewarded && rewarded->shown().any) return;
    gui->adFailedToLoad();
}

}  // namespace sky
