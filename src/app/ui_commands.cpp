// Script commands for the screens, and what they show in "dump":
//   T click NAME           the first finger presses and lifts at the centre of the
//                          shown button whose object is named NAME
//   T focus lost|gained    the app loses the player's attention, or has it back
// A click goes through the same touch input a person's tap does, so the hit test
// and the button's rules are exercised; the press and the lift reach the game in
// two frames one after the other. When no such button is shown, one warning names
// the script line and the game sees nothing.
//
// "dump" adds "screens" (those up among pause, get-ready, pre-death, death,
// ad-failed) and "hpBars" (the live floating bars: their enemy, whether they show
// its shield, and their centre in screen pixels).
#include <cstdio>
#include <iostream>

#include "app/extensions.h"
#include "app/session.h"
#include "enemies/enemy.h"
#include "hud/gui_script.h"
#include "hud/hp_bar.h"
#include "platform/input/input.h"
#include "platform/ui/ui_layer.h"

namespace sky::app {

namespace {

void click(Session& s, const ScriptLine& l) {
    Engine& e = s.engine();
    const std::string& name = l.args[0];
    UiButton* b = UiLayer::of(e).shownButton(name);
    UiBox box;
    if (!b || !UiLayer::of(e).boxOf(*b->gameObject(), box)) {
        std::cerr << "skyshaft: " << (s.options().script.empty() ? "script" : s.options().script) << ":" << l.line
                  << ": no button '" << name << "' is shown; the click does nothing\n";
        return;
    }
    input::Input& in = input::Input::of(e);
    in.feedTouch(0, input::TouchPhase::Began, box.cx(), box.cy());
    in.feedTouch(0, input::TouchPhase::Ended, box.cx(), box.cy());
}

RegisterSessionExtension ext([](Session& s) {
    s.addCommand("click", {1, 1, "click NAME", {}}, [&s](const ScriptLine& l) { click(s, l); });
    s.addCommand("focus", {1, 1, "focus lost|gained",
                           [](const std::vector<std::string>& a) {
                               return a[0] == "lost" || a[0] == "gained" ? std::string()
                                                                         : "expected 'lost' or 'gained', got '" + a[0] + "'";
                           }},
                 [&s](const ScriptLine& l) {
                     if (l.args[0] == "lost") input::Input::of(s.engine()).focusLost();
                     else input::Input::of(s.engine()).focusGained();
                 });
    s.addDumpField([&s](Trace::Line& line) {
        std::string screens = "[";
        std::string bars = "[";
        if (GUIscript* gui = GUIscript::instance.get()) {
            for (const std::string& n : gui->screensShown()) screens += (screens.size() > 1 ? ",\"" : "\"") + n + "\"";
            for (hpBar* b : gui->liveHpBars()) {
                Enemy* t = b->target.get();
                UiBox box;
                bool placed = UiLayer::of(s.engine()).boxOf(*b->gameObject(), box);
                char at[64];
                std::snprintf(at, sizeof at, "[%.1f,%.1f]", placed ? box.cx() : 0.f, placed ? box.cy() : 0.f);
                bars += std::string(bars.size() > 1 ? "," : "") + "{\"enemy\":" +
                        (t ? std::to_string(t->gameObject()->id()) : std::string("null")) +
                        ",\"shield\":" + (b->trackShield ? "true" : "false") + ",\"at\":" + at + "}";
            }
        }
        line.raw("screens", screens + "]").raw("hpBars", bars + "]");
    });
});

}  // namespace

}  // namespace sky::app
