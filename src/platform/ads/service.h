#pragma once
// What an advertising service offers the game, in the shape such services have:
// initialise with the application's identifier; interstitials made, loaded,
// asked whether loaded and shown; one banner made at a standard size at the
// bottom of the screen, loaded, shown and hidden; the one shared rewarded video
// loaded for an ad unit, asked whether loaded and shown.
//
// Calls come from the logic thread. Reports (loaded, failed to load, reward
// earned, completed, closed) come from the service's own thread through the sink
// it was made with; the ads facility hands them on to the logic thread.
#include <cstdint>
#include <functional>
#include <string>

namespace sky::ads {

enum class AdKind : uint8_t { Interstitial, Banner, Rewarded };
const char* kindName(AdKind k);

enum class ReportType : uint8_t { Loaded, Failed, Reward, Completed, Closed };
const char* reportName(ReportType r);

struct Report {
    AdKind kind = AdKind::Rewarded;
    ReportType type = ReportType::Loaded;
    uint32_t ad = 0;  // which interstitial; 0 for the banner and the rewarded video
};

// Called on the service's own thread, never on the logic thread.
using ReportSink = std::function<void(const Report&)>;

enum class BannerSize : uint8_t { Standard };  // the common 320x50 strip
enum class BannerPosition : uint8_t { Bottom, Top };

// What is on the screen now, as the person in front of it sees it.
struct Shown {
    bool any = false;
    AdKind kind = AdKind::Interstitial;
    uint32_t ad = 0;
    double secondsLeft = 0;   // of a rewarded video still running; 0 once it ended
    bool closeButton = false; // the close button is there to press
};

class AdService {
public:
    virtual ~AdService() = default;

    virtual void initialize(const std::string& appId) = 0;

    // A new interstitial object for an ad unit; ids start at 1 and are never reused.
    virtual uint32_t createInterstitial(const std::string& unitId) = 0;
    virtual void loadInterstitial(uint32_t ad) = 0;
    virtual bool interstitialLoaded(uint32_t ad) const = 0;
    // True when it was loaded and is now shown.
    virtual bool showInterstitial(uint32_t ad) = 0;

    virtual void createBanner(const std::string& unitId, BannerSize size, BannerPosition pos) = 0;
    virtual void loadBanner() = 0;
    virtual void showBanner() = 0;
    virtual void hideBanner() = 0;
    virtual bool bannerVisible() const = 0;  // asked to show and loaded

    virtual void loadRewarded(const std::string& unitId) = 0;
    virtual bool rewardedLoaded() const = 0;
    virtual bool showRewarded() = 0;

    virtual Shown shown() const = 0;
    // The person presses the shown ad's close button; false when there is nothing
    // to close or its close button is not there yet.
    virtual bool close() = 0;
};

}  // namespace sky::ads
