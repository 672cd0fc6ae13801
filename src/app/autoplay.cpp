// --autoplay: a simple bot plays through the touch input (src/autoplay). The
// script can also switch it on and off: "T autoplay on|off".
#include <memory>

#include "app/extensions.h"
#include "app/session.h"
#include "autoplay/bot.h"

namespace sky::app {

namespace {

RegisterSessionExtension ext([](Session& s) {
    // The command keeps the bot alive for as long as the session has its commands,
    // which go before its engine does.
    auto bot = std::make_shared<autoplay::Bot>(s.engine());
    bot->setEnabled(s.options().autoplay);
    s.addCommand("autoplay", {1, 1, "autoplay on|off",
                              [](const std::vector<std::string>& a) -> std::string {
                                  return a[0] == "on" || a[0] == "off" ? "" : "autoplay takes 'on' or 'off'";
                              }},
                 [bot](const ScriptLine& l) { bot->setEnabled(l.args[0] == "on"); });
});

}  // namespace

}  // namespace sky::app
