#pragma once
// The ship's lives as small ship icons on the HUD. A life loss itself has no
// sound, no animation of the ship and no invincibility; the icon of the lost life
// plays its "lost" clip (a burst) so that a player sees how many are left.
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class LivesDisplay : public ComponentOf<LivesDisplay> {
public:
    static constexpr const char* kKind = "LivesDisplay";
    static void define(Kind<LivesDisplay>& f);

    // Left to right; each has an animation controller with "lost" and "regain".
    std::vector<ObjRef> icons;

    void update() override;
    int shown() const { return shown_; }

private:
    int shown_ = -1;  // icons standing; -1 before the first tick
};

}  // namespace sky
