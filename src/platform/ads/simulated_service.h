#pragma once
// Our own advertising service: there is no advertising network here, so this
// one behaves like the real ones where the game can tell: loads take a while,
// sometimes there is nothing to show, and every report comes from a thread of
// its own.
//
// Two clocks. On real time (the window game) its worker thread sleeps until the
// next thing is due. On game time (headless runs, tests) it only moves when the
// logic thread calls advanceTo(t), which waits until the worker has sent every
// report due by t; so a headless run stays a pure function of its seed and
// script, while the reports still come from the worker thread.
//
// Latency and fill are drawn from the service's own seeded stream, at the moment
// a load is asked for, so the game's own stream never changes because of ads.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/ads/service.h"
#include "platform/core/random.h"

namespace sky::ads {

enum class ServiceClock : uint8_t { RealTime, GameTime };

struct SimulatedSettings {
    ServiceClock clock = ServiceClock::GameTime;
    uint64_t seed = 1;
    float fillRate = 0.85f;     // share of loads that find an ad
    float minLatency = 0.5f;    // seconds a load takes, drawn from [min, max]
    float maxLatency = 2.5f;
    float videoSeconds = 15;    // length of a rewarded video
    float closeAfter = 2;       // an interstitial's close button comes in after this
};

class SimulatedAdService final : public AdService {
public:
    SimulatedAdService(SimulatedSettings s, ReportSink sink);
    ~SimulatedAdService() override;
    SimulatedAdService(const SimulatedAdService&) = delete;
    SimulatedAdService& operator=(const SimulatedAdService&) = delete;

    void initialize(const std::string& appId) override;
    uint32_t createInterstitial(const std::string& unitId) override;
    void loadInterstitial(uint32_t ad) override;
    bool interstitialLoaded(uint32_t ad) const override;
    bool showInterstitial(uint32_t ad) override;
    void createBanner(const std::string& unitId, BannerSize size, BannerPosition pos) override;
    void loadBanner() override;
    void showBanner() override;
    void hideBanner() override;
    bool bannerVisible() const override;
    void loadRewarded(const std::string& unitId) override;
    bool rewardedLoaded() const override;
    bool showRewarded() override;
    Shown shown() const override;
    const SimulatedSettings& settings() const { return settings_; }
    bool close() override;

    // --- control, for scripts and tests ---
    // true: loads asked for from now on succeed; false: they fail; none: drawn.
    void setFill(std::optional<bool> fill);
    // The shown rewarded video runs to its end now; false when none is running.
    bool finishVideo();
    // Game-time clock only: moves the clock to `t` and returns once the worker
    // has sent every report due by then. Earlier times are ignored.
    void advanceTo(double t);
    double now() const;
    const std::string& appId() const { return appId_; }

private:
    enum class Load : uint8_t { Idle, Loading, Loaded };
    // What the worker does when its time comes: send a report, end a load (and
    // report how), or end the video shown (and report it complete and rewarded).
    enum class Action : uint8_t { Send, EndLoad, EndVideo };
    struct Scheduled {
        double at;
        uint64_t seq;  // keeps the order of things due at the same moment
        Action action;
        Report report;
        uint64_t ticket;  // a later load or show makes an older EndLoad/EndVideo void
        bool success;
    };
    struct AdState {
        Load load = Load::Idle;
        uint64_t ticket = 0;  // of the latest load asked for
    };

    double nowLocked() const;
    void schedule(double at, Action a, Report r, uint64_t ticket = 0, bool success = false);
    void startLoad(AdKind kind, uint32_t ad, AdState& st);
    AdState* stateOf(AdKind kind, uint32_t ad);
    void startShow(AdKind kind, uint32_t ad);
    bool popDue(double now, Scheduled& out);
    void run();
    void carryOut(const Scheduled& s);  // worker thread, lock held

    const SimulatedSettings settings_;
    const ReportSink sink_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;      // the worker: something new to do
    std::condition_variable caughtUp_;  // advanceTo: the worker has caught up
    Random random_;
    std::optional<bool> fill_;
    std::string appId_;
    std::vector<Scheduled> queue_;
    uint64_t seq_ = 0, tickets_ = 0;
    std::map<uint32_t, AdState> inters_;
    uint32_t nextInter_ = 1;
    AdState banner_, rewarded_;
    bool bannerMade_ = false, bannerWanted_ = false;
    Shown shown_;
    bool videoRunning_ = false;
    uint64_t showTicket_ = 0;
    double shownSince_ = 0;
    double videoEndsAt_ = 0;
    double gameNow_ = 0;        // game-time clock
    uint64_t advances_ = 0;     // advanceTo calls so far
    uint64_t handled_ = 0;      // advances the worker has caught up with
    bool stop_ = false;
    std::chrono::steady_clock::time_point origin_;
    std::thread worker_;
};

}  // namespace sky::ads
