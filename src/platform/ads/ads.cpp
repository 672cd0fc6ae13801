/*
 * Passes the game's ad requests to the service and brings the service's reports back to the logic
 * thread. A report is posted to the engine's queue, then deliver traces it and raises the matching
 * event for a rewarded video. Showing a full-screen ad takes input and sound away from the game
 * through holdScreen, and close gives them back.
 */
#include "platform/ads/ads.h"

#include "platform/audio/output.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"

namespace sky::ads {

// Posted reports hold this rather than the facility, so a report still queued
// when the facility goes finds it gone and is dropped.
struct Ads::Inbox {
    // Read and cleared on the logic thread; null once the facility has gone.
    Ads* owner = nullptr;
};

// The inbox is shared with the sink and every queued report, so it outlives this object for as
// long as one of them remains.
Ads::Ads(Engine& e, SimulatedSettings settings) : engine_(e), inbox_(std::make_shared<Inbox>()) {
    inbox_->owner = this;
    // Runs on the service's thread: the report only joins the engine's queue.
    ReportSink sink = [&e, inbox = inbox_](const Report& r) {
        e.post([inbox, r] {
            if (inbox->owner) inbox->owner->deliver(r);
        });
    };
    service_ = std::make_unique<SimulatedAdService>(settings, std::move(sink));
}

Ads::~Ads() {
    service_.reset();  // the worker has stopped before anything else goes
    inbox_->owner = nullptr;
}

Ads& Ads::of(Engine& e) {
    if (Ads* a = e.find<Ads>()) return *a;
    return e.install(std::make_unique<Ads>(e, SimulatedSettings{}));
}

void Ads::trace(const char* op, AdKind kind) { engine_.trace().line("ad").str("op", op).str("kind", kindName(kind)); }

void Ads::initialize(const std::string& appId) { service_->initialize(appId); }

Interstitial Ads::createInterstitial(const std::string& unitId) { return {service_->createInterstitial(unitId)}; }

void Ads::load(Interstitial i) {
    if (!i) return;
    trace("load", AdKind::Interstitial);
    service_->loadInterstitial(i.id);
}

bool Ads::isLoaded(Interstitial i) const { return i && service_->interstitialLoaded(i.id); }

void Ads::show(Interstitial i) {
    // The screen is held only if the service really shows the ad; otherwise the game would stay
    // muted with no ad to close.
    if (!i || !service_->showInterstitial(i.id)) return;
    trace("show", AdKind::Interstitial);
    holdScreen(true);
}

Banner Ads::createBanner(const std::string& unitId, BannerSize size, BannerPosition pos) {
    service_->createBanner(unitId, size, pos);
    return {true};
}

void Ads::load(Banner b) {
    if (!b) return;
    trace("load", AdKind::Banner);
    service_->loadBanner();
}

void Ads::show(Banner b) {
    if (!b) return;
    trace("show", AdKind::Banner);
    service_->showBanner();
}

void Ads::hide(Banner b) {
    if (!b) return;
    trace("hide", AdKind::Banner);
    service_->hideBanner();
}

void Ads::loadRewarded(const std::string& unitId) {
    trace("load", AdKind::Rewarded);
    service_->loadRewarded(unitId);
}

bool Ads::rewardedLoaded() const { return service_->rewardedLoaded(); }

void Ads::showRewarded() {
    if (!service_->showRewarded()) return;
    trace("show", AdKind::Rewarded);
    holdScreen(true);
}

bool Ads::close() {
    // A refusal leaves the hold in place, so the game stays muted and without touches until a
    // close succeeds.
    if (!service_->close()) return false;
    holdScreen(false);
    return true;
}

void Ads::holdScreen(bool up) {
    // Repeated calls with the same state do nothing, so input and sound switch together, once per
    // change.
    if (up == screenHeld_) return;
    screenHeld_ = up;
    input::Input::of(engine_).setOverlayHold(up);
    audio::output(engine_).mute(up);
}

void Ads::deliver(const Report& r) {
    trace(reportName(r.type), r.kind);
    // Banner and interstitial reports end in the trace; the events belong to the rewarded video.
    if (r.kind != AdKind::Rewarded) return;
    switch (r.type) {
        case ReportType::Reward: OnRewarded.raise(); break;
        case ReportType::Completed: OnRewardedCompleted.raise(); break;
        case ReportType::Closed: OnRewardedClosed.raise(); break;
        case ReportType::Failed: OnRewardedFailedToLoad.raise(); break;
        // No event for this one: the game asks rewardedLoaded instead.
        case ReportType::Loaded: break;
    }
}

void Ads::collectReports(Engine& e) { service_->advanceTo(e.time()); }

void Ads::animate(Engine& e, float) {
    // The ad on the screen takes the touches the game does not see.
    if (!screenHeld_) return;
    const input::Input& in = input::Input::of(e);
    bool pressed = in.overlayBack();
    ScreenScale k = referenceScale(e.screen());
    // Scaled per axis from the reference screen. With a factor of 2 on both, the button starts at
    // 920, 1740 and is 140 wide and high.
    input::ScreenRect button{kCloseX * k.x, kCloseY * k.y, kCloseSize * k.x, kCloseSize * k.y};
    for (const input::Touch& t : in.overlayTouches())
        if (t.phase == input::TouchPhase::Began && button.contains(t.x, t.y)) pressed = true;
    // A press only asks: close may still refuse while there is no button to press.
    if (pressed) close();
}

}  // namespace sky::ads
