#include "hud/lives_display.h"

#include <algorithm>

#include "platform/anim/animator.h"
#include "player/player.h"

namespace sky {

namespace {
RegisterComponent<LivesDisplay> reg;

void trigger(const ObjRef& icon, const char* name) {
    if (GameObject* o = icon.get())
        if (auto* a = o->getComponent<Animator>()) a->setTrigger(name);
}
}  // namespace

void LivesDisplay::define(Kind<LivesDisplay>& f) { f.field("icons", &LivesDisplay::icons); }

void LivesDisplay::update() {
    Player* p = Player::instance.get();
    if (!p || !p->started()) return;
    int n = int(icons.size());
    int lives = std::clamp(p->lives, 0, n);
    if (shown_ < 0) {
        // Icons beyond the lives a game starts with are not lives lost: they never show.
        for (int i = lives; i < n; ++i)
            if (GameObject* o = icons[size_t(i)].get()) o->setActive(false);
        shown_ = lives;
    }
    // The last icons go first, so the row shrinks from its end.
    for (int i = lives; i < shown_; ++i) trigger(icons[size_t(i)], "lost");
    for (int i = shown_; i < lives; ++i) trigger(icons[size_t(i)], "regain");
    shown_ = lives;
}

}  // namespace sky
