// Every session has the advertising service: on game time in a headless run, so
// the run stays a pure function of its seed and script, and on real time in the
// window. Its draws come from a stream of its own, seeded from --seed.
//
// Script commands:
//   T ads fill on|off   loads asked for from then on succeed (on) or fail (off)
//   T ad close          the close button of the ad shown now
//   T ad watch          the rewarded video shown runs to its end at once
// and in "dump": the scene index, tillAd, rewardedReady, the ad shown ("ad":
// "interstitial", "rewarded" or null) and whether the banner is up.
#include <memory>

#include "ads/ad_manager.h"
#include "app/extensions.h"
#include "app/session.h"
#include "platform/ads/ads.h"

namespace sky::app {

namespace {

RegisterSessionExtension ext([](Session& s) {
    ads::SimulatedSettings settings;
    settings.clock = s.options().headless ? ads::ServiceClock::GameTime : ads::ServiceClock::RealTime;
    settings.seed = s.options().seed * 0x9e3779b97f4a7c15ull ^ 0xad5eedull;
    // The engine owns it, for the whole of the session.
    ads::Ads* service = &s.engine().install(std::make_unique<ads::Ads>(s.engine(), settings));
    auto onOff = [](const std::vector<std::string>& a) -> std::string {
        return a.size() == 2 && a[0] == "fill" && (a[1] == "on" || a[1] == "off") ? "" : "ads takes 'fill on' or 'fill off'";
    };
    s.addCommand("ads", {2, 2, "ads fill on|off", onOff},
                 [service](const ScriptLine& l) { service->setFill(l.args[1] == "on"); });
    auto closeOrWatch = [](const std::vector<std::string>& a) -> std::string {
        return a[0] == "close" || a[0] == "watch" ? "" : "ad takes 'close' or 'watch'";
    };
    s.addCommand("ad", {1, 1, "ad close|watch", closeOrWatch}, [service](const ScriptLine& l) {
        // With nothing to close or watch the command does nothing, as a tap on an
        // empty screen would.
        if (l.args[0] == "close")
            service->close();
        else
            service->watch();
    });
    s.addDumpField([service, &e = s.engine()](Trace::Line& line) {
        line.integer("scene", e.sceneIndex());
        if (AdManager* m = AdManager::instance.get()) {
            line.integer("tillAd", m->tillAd).boolean("rewardedReady", m->rewardedReady());
        } else {
            line.raw("tillAd", "null").boolean("rewardedReady", false);
        }
        ads::Shown shown = service->shown();
        if (shown.any)
            line.str("ad", ads::kindName(shown.kind));
        else
            line.raw("ad", "null");
        line.boolean("banner", service->bannerVisible());
    });
});

}  // namespace

}  // namespace sky::app
