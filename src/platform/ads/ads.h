#pragma once
// The advertising facility: what the game asks of an advertising service, and
// the service's reports handed to the logic thread.
//
// The service (our simulation, simulated_service.h) reports from its own thread.
// Each report is queued through Engine::post and reaches the game only at the
// frame's reports step, where it is traced as an "ad" event and, for the
// rewarded video, raised as one of the four events below. Requests are traced
// as "ad" events too: {"ev":"ad","op":"load","kind":"rewarded"}.
//
// While a full-screen ad (interstitial or rewarded video) is up, touches and the
// back key reach only the ad and the game's sound is muted. The ad's close
// button sits at the top right of the screen; a tap on it, or the back key,
// closes the ad once the button is there.
//
// The engine's advertising service (slot Ads): the session installs one on the
// clock its run needs, seeded from --seed; an engine asked without one gets the
// game-time service with seed 1.
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/simulated_service.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"

namespace sky::ads {

// An interstitial object of the service; empty until made.
struct Interstitial {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// The banner object of the service; empty until made.
struct Banner {
    bool made = false;
    explicit operator bool() const { return made; }
};

class Ads final : public EngineSystem {
public:
    static constexpr ServiceSlot kSlot = ServiceSlot::Ads;
    // The engine's service; the first call installs the game-time one.
    static Ads& of(Engine& e);
    // Made to be installed in `e`.
    Ads(Engine& e, SimulatedSettings settings);
    ~Ads() override;
    Ads(const Ads&) = delete;
    Ads& operator=(const Ads&) = delete;

    // --- what the game asks, on the logic thread ---
    void initialize(const std::string& appId);
    Interstitial createInterstitial(const std::string& unitId);
    void load(Interstitial i);
    bool isLoaded(Interstitial i) const;
    void show(Interstitial i);
    Banner createBanner(const std::string& unitId, BannerSize size, BannerPosition pos);
    void load(Banner b);
    void show(Banner b);
    void hide(Banner b);
    // The one shared rewarded video.
    void loadRewarded(const std::string& unitId);
    bool rewardedLoaded() const;
    void showRewarded();

    // The rewarded video's reports, raised at the frame's reports step.
    Event OnRewarded;
    Event OnRewardedCompleted;
    Event OnRewardedClosed;
    Event OnRewardedFailedToLoad;

    // --- the person in front of the screen, and scripts acting for them ---
    // true: loads asked for from now on succeed; false: they fail; none: drawn.
    void setFill(std::optional<bool> fill) { service_->setFill(fill); }
    // The close button of the ad shown; false if there is none to press yet.
    bool close();
    // The rewarded video shown runs to its end at once; false if none is running.
    bool watch() { return service_->finishVideo(); }
    Shown shown() const { return service_->shown(); }
    bool bannerVisible() const { return service_->bannerVisible(); }
    SimulatedAdService& service() { return *service_; }

    // The close button, in pixels of the reference screen (origin bottom left).
    static constexpr float kCloseX = 460, kCloseY = 870, kCloseSize = 70;

    // EngineSystem
    void collectReports(Engine& e) override;
    void animate(Engine& e, float dt) override;

private:
    struct Inbox;  // what the posted reports find once the facility has gone
    void deliver(const Report& r);
    void holdScreen(bool up);
    void trace(const char* op, AdKind kind);

    Engine& engine_;
    std::shared_ptr<Inbox> inbox_;
    std::unique_ptr<SimulatedAdService> service_;
    bool screenHeld_ = false;
};

}  // namespace sky::ads
