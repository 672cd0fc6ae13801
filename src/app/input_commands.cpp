// Script commands that touch the screen and press the back key, and the ship's
// position in "dump":
//   T touch began X Y      the first finger goes down at pixel (X, Y), origin bottom left
//   T touch moved X Y      it moves there
//   T touch ended [X Y]    it lifts (where it is, or at X Y)
//   T touch cancelled [X Y]
//   T touch2 ...           the same for a second finger
//   T back                 the back key goes down
#include <cstdlib>

#include "app/extensions.h"
#include "app/session.h"
#include "platform/input/input.h"
#include "player/player.h"

namespace sky::app {

namespace {

using input::TouchPhase;

std::string checkTouch(const std::vector<std::string>& a) {
    const std::string& ph = a[0];
    bool needsPoint = ph == "began" || ph == "moved";
    bool mayHavePoint = ph == "ended" || ph == "cancelled";
    if (!needsPoint && !mayHavePoint) return "unknown touch phase '" + ph + "'";
    if (needsPoint && a.size() != 3) return "'" + ph + "' needs a position X Y in pixels";
    if (a.size() != 1 && a.size() != 3) return "a position is two numbers X Y";
    for (size_t i = 1; i < a.size(); ++i)
        if (!isNumber(a[i])) return "'" + a[i] + "' is not a number";
    return {};
}

void runTouch(input::Input& in, int finger, const ScriptLine& l) {
    const std::string& ph = l.args[0];
    TouchPhase phase = ph == "began"   ? TouchPhase::Began
                       : ph == "moved" ? TouchPhase::Moved
                       : ph == "ended" ? TouchPhase::Ended
                                       : TouchPhase::Cancelled;
    if (l.args.size() == 3)
        in.feedTouch(finger, phase, std::strtof(l.args[1].c_str(), nullptr), std::strtof(l.args[2].c_str(), nullptr));
    else
        in.feedTouchEnd(finger, phase);
}

RegisterSessionExtension ext([](Session& s) {
    input::Input& in = input::Input::of(s.engine());
    auto usage = [](const std::string& verb) {
        return verb + " began|moved X Y, or " + verb + " ended|cancelled [X Y]";
    };
    s.addCommand("touch", {1, 3, usage("touch"), checkTouch}, [&in](const ScriptLine& l) { runTouch(in, 0, l); });
    s.addCommand("touch2", {1, 3, usage("touch2"), checkTouch}, [&in](const ScriptLine& l) { runTouch(in, 1, l); });
    s.addCommand("back", {0, 0, "back", {}}, [&in](const ScriptLine&) { in.feedBack(); });
    s.addDumpField([](Trace::Line& line) {
        if (Player* p = Player::instance.get())
            line.vec("ship", p->gameObject()->position());
        else
            line.raw("ship", "null");
    });
});

}  // namespace

}  // namespace sky::app
