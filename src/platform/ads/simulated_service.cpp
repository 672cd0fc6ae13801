#include "platform/ads/simulated_service.h"

#include <algorithm>
#include <system_error>
#include <tuple>

namespace sky::ads {

const char* kindName(AdKind k) {
    switch (k) {
        case AdKind::Interstitial: return "interstitial";
        case AdKind::Banner: return "banner";
        case AdKind::Rewarded: return "rewarded";
    }
    return "?";
}

const char* reportName(ReportType r) {
    switch (r) {
        case ReportType::Loaded: return "loaded";
        case ReportType::Failed: return "failed";
        case ReportType::Reward: return "reward";
        case ReportType::Completed: return "completed";
        case ReportType::Closed: return "closed";
    }
    return "?";
}

SimulatedAdService::SimulatedAdService(SimulatedSettings s, ReportSink sink)
    : settings_(s), sink_(std::move(sink)), random_(s.seed), origin_(std::chrono::steady_clock::now()) {
    try {
        worker_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to spare (a browser page has none): what is due goes out on
        // the logic thread, at each advanceTo.
    }
}

SimulatedAdService::~SimulatedAdService() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    caughtUp_.notify_all();
    if (worker_.joinable()) worker_.join();
}

double SimulatedAdService::nowLocked() const {
    if (settings_.clock == ServiceClock::GameTime) return gameNow_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
}

double SimulatedAdService::now() const {
    std::lock_guard lock(mutex_);
    return nowLocked();
}

void SimulatedAdService::schedule(double at, Action a, Report r, uint64_t ticket, bool success) {
    queue_.push_back({at, ++seq_, a, r, ticket, success});
    wake_.notify_one();
}

// ---------------------------------------------------------------- requests

void SimulatedAdService::initialize(const std::string& appId) {
    std::lock_guard lock(mutex_);
    appId_ = appId;
}

SimulatedAdService::AdState* SimulatedAdService::stateOf(AdKind kind, uint32_t ad) {
    switch (kind) {
        case AdKind::Interstitial: {
            auto it = inters_.find(ad);
            return it == inters_.end() ? nullptr : &it->second;
        }
        case AdKind::Banner: return bannerMade_ ? &banner_ : nullptr;
        case AdKind::Rewarded: return &rewarded_;
    }
    return nullptr;
}

void SimulatedAdService::startLoad(AdKind kind, uint32_t ad, AdState& st) {
    // Whether this load finds an ad, and how long it takes, is decided now, so
    // the draws follow the order of the requests and never the worker's timing.
    bool success = fill_ ? *fill_ : random_.range(0.f, 1.f) < settings_.fillRate;
    float latency = random_.range(settings_.minLatency, settings_.maxLatency);
    st.load = Load::Loading;
    st.ticket = ++tickets_;  // a load asked for again replaces the one in flight
    schedule(nowLocked() + double(latency), Action::EndLoad, {kind, ReportType::Loaded, ad}, st.ticket, success);
}

uint32_t SimulatedAdService::createInterstitial(const std::string&) {
    std::lock_guard lock(mutex_);
    // The game keeps only its newest interstitial; older ones are let go unless
    // one of them is on the screen.
    std::erase_if(inters_, [&](const auto& kv) { return !(shown_.any && shown_.kind == AdKind::Interstitial && shown_.ad == kv.first); });
    uint32_t id = nextInter_++;
    inters_[id] = {};
    return id;
}

void SimulatedAdService::loadInterstitial(uint32_t ad) {
    std::lock_guard lock(mutex_);
    if (AdState* st = stateOf(AdKind::Interstitial, ad)) startLoad(AdKind::Interstitial, ad, *st);
}

bool SimulatedAdService::interstitialLoaded(uint32_t ad) const {
    std::lock_guard lock(mutex_);
    auto it = inters_.find(ad);
    return it != inters_.end() && it->second.load == Load::Loaded;
}

void SimulatedAdService::startShow(AdKind kind, uint32_t ad) {
    shown_ = {.any = true, .kind = kind, .ad = ad};
    shownSince_ = nowLocked();
    showTicket_ = ++tickets_;
    if (kind == AdKind::Rewarded) {
        videoRunning_ = true;
        videoEndsAt_ = shownSince_ + double(settings_.videoSeconds);
        schedule(videoEndsAt_, Action::EndVideo, {AdKind::Rewarded, ReportType::Completed, 0}, showTicket_);
    }
}

bool SimulatedAdService::showInterstitial(uint32_t ad) {
    std::lock_guard lock(mutex_);
    auto it = inters_.find(ad);
    // One full-screen ad at a time, as on a phone.
    if (it == inters_.end() || it->second.load != Load::Loaded || shown_.any) return false;
    it->second.load = Load::Idle;  // an interstitial is shown once
    startShow(AdKind::Interstitial, ad);
    return true;
}

void SimulatedAdService::createBanner(const std::string&, BannerSize, BannerPosition) {
    std::lock_guard lock(mutex_);
    bannerMade_ = true;
    banner_ = {};
    bannerWanted_ = false;
}

void SimulatedAdService::loadBanner() {
    std::lock_guard lock(mutex_);
    if (bannerMade_) startLoad(AdKind::Banner, 0, banner_);
}

void SimulatedAdService::showBanner() {
    std::lock_guard lock(mutex_);
    bannerWanted_ = bannerMade_;
}

void SimulatedAdService::hideBanner() {
    std::lock_guard lock(mutex_);
    bannerWanted_ = false;
}

bool SimulatedAdService::bannerVisible() const {
    std::lock_guard lock(mutex_);
    return bannerWanted_ && banner_.load == Load::Loaded;
}

void SimulatedAdService::loadRewarded(const std::string&) {
    std::lock_guard lock(mutex_);
    startLoad(AdKind::Rewarded, 0, rewarded_);
}

bool SimulatedAdService::rewardedLoaded() const {
    std::lock_guard lock(mutex_);
    return rewarded_.load == Load::Loaded;
}

bool SimulatedAdService::showRewarded() {
    std::lock_guard lock(mutex_);
    if (rewarded_.load != Load::Loaded || shown_.any) return false;
    rewarded_.load = Load::Idle;  // the next video has to be loaded anew
    startShow(AdKind::Rewarded, 0);
    return true;
}

Shown SimulatedAdService::shown() const {
    std::lock_guard lock(mutex_);
    Shown s = shown_;
    if (!s.any) return s;
    double t = nowLocked();
    if (s.kind == AdKind::Rewarded) {
        s.secondsLeft = videoRunning_ ? std::max(0.0, videoEndsAt_ - t) : 0;
        s.closeButton = true;  // closing early is allowed; it earns nothing
    } else {
        s.closeButton = t - shownSince_ >= double(settings_.closeAfter);
    }
    return s;
}

bool SimulatedAdService::close() {
    std::lock_guard lock(mutex_);
    if (!shown_.any) return false;
    double t = nowLocked();
    if (shown_.kind == AdKind::Interstitial && t - shownSince_ < double(settings_.closeAfter)) return false;
    // A video closed before its end never ends: its end is made void.
    videoRunning_ = false;
    showTicket_ = ++tickets_;
    schedule(t, Action::Send, {shown_.kind, ReportType::Closed, shown_.ad});
    shown_ = {};
    return true;
}

void SimulatedAdService::setFill(std::optional<bool> fill) {
    std::lock_guard lock(mutex_);
    fill_ = fill;
}

bool SimulatedAdService::finishVideo() {
    std::lock_guard lock(mutex_);
    if (!shown_.any || shown_.kind != AdKind::Rewarded || !videoRunning_) return false;
    // It ends now, as if its seconds had run out: completed, then the reward; the
    // closed report waits for the close button.
    double t = nowLocked();
    videoRunning_ = false;
    videoEndsAt_ = t;
    showTicket_ = ++tickets_;
    schedule(t, Action::Send, {AdKind::Rewarded, ReportType::Completed, 0});
    schedule(t, Action::Send, {AdKind::Rewarded, ReportType::Reward, 0});
    return true;
}

void SimulatedAdService::advanceTo(double t) {
    if (!worker_.joinable()) {
        std::lock_guard lock(mutex_);
        gameNow_ = std::max(gameNow_, t);
        Scheduled s{};
        while (popDue(nowLocked(), s)) carryOut(s);
        return;
    }
    if (settings_.clock != ServiceClock::GameTime) return;
    std::unique_lock lock(mutex_);
    gameNow_ = std::max(gameNow_, t);
    // With nothing due the worker would only wake to find that out: most frames
    // have nothing for it, and two thread switches a frame are most of the cost
    // of a fast headless run.
    bool due = false;
    for (const Scheduled& q : queue_) due = due || q.at <= gameNow_;
    if (!due) return;
    uint64_t target = ++advances_;
    wake_.notify_one();
    caughtUp_.wait(lock, [&] { return handled_ >= target || stop_; });
}

// ---------------------------------------------------------------- the worker

bool SimulatedAdService::popDue(double now, Scheduled& out) {
    auto due = queue_.end();
    for (auto it = queue_.begin(); it != queue_.end(); ++it)
        if (it->at <= now && (due == queue_.end() || std::tie(it->at, it->seq) < std::tie(due->at, due->seq))) due = it;
    if (due == queue_.end()) return false;
    out = *due;
    queue_.erase(due);
    return true;
}

void SimulatedAdService::carryOut(const Scheduled& s) {
    switch (s.action) {
        case Action::Send: sink_(s.report); return;
        case Action::EndLoad: {
            AdState* st = stateOf(s.report.kind, s.report.ad);
            // Only the latest load of an ad counts; an interstitial let go says nothing.
            if (!st || st->ticket != s.ticket || st->load != Load::Loading) return;
            st->load = s.success ? Load::Loaded : Load::Idle;
            Report r = s.report;
            r.type = s.success ? ReportType::Loaded : ReportType::Failed;
            sink_(r);
            return;
        }
        case Action::EndVideo:
            if (s.ticket != showTicket_ || !videoRunning_) return;
            videoRunning_ = false;
            sink_({AdKind::Rewarded, ReportType::Completed, 0});
            sink_({AdKind::Rewarded, ReportType::Reward, 0});
            return;
    }
}

void SimulatedAdService::run() {
    std::unique_lock lock(mutex_);
    Scheduled s{};
    while (!stop_) {
        if (settings_.clock == ServiceClock::GameTime) {
            // Nothing moves between two advances: what is due goes out only while
            // the logic thread waits for it, at its fixed point of the frame.
            wake_.wait(lock, [&] { return stop_ || advances_ != handled_; });
            if (stop_) break;
            uint64_t target = advances_;
            while (popDue(gameNow_, s)) carryOut(s);
            handled_ = target;
            caughtUp_.notify_all();
            continue;
        }
        if (popDue(nowLocked(), s)) {
            carryOut(s);
            continue;
        }
        if (queue_.empty()) {
            wake_.wait(lock);
        } else {
            double next = queue_.front().at;
            for (auto& q : queue_) next = std::min(next, q.at);
            wake_.wait_until(lock, origin_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                 std::chrono::duration<double>(next)));
        }
    }
    handled_ = advances_;
    caughtUp_.notify_all();
}

}  // namespace sky::ads
