#include "hud/hp_bar.h"

#include "enemies/enemy.h"
#include "hud/gui_script.h"

namespace sky {

namespace {
RegisterComponent<hpBar> reg;
}

void hpBar::define(Kind<hpBar>& f) { f.field("fill", &hpBar::fill); }

void hpBar::setTarget(Enemy* e, bool shield) {
    trackShield = shield;
    target = e;
    if (!e) return;
    Ref<hpBar> self = this;
    if (shield) {
        e->OnShieldChanged.subscribe(this, [self, e] {
            hpBar* bar = self.get();
            if (!bar) return;
            bar->setAmount(e->Shield() / e->ShieldMax());
            if (e->Shield() <= 0) bar->engine().destroy(bar->gameObject());
        });
        return;
    }
    e->OnHpChanged.subscribe(this, [self] {
        if (hpBar* bar = self.get()) bar->updateHp();
    });
    e->OnDeath.subscribe(this, [self] {
        if (hpBar* bar = self.get()) bar->engine().destroy(bar->gameObject());
    });
}

void hpBar::setColor(Color c) {
    if (UiImage* img = fill.get()) img->color = c;
}

void hpBar::setAmount(float amount) {
    if (UiImage* img = fill.get()) img->setFill(amount);
}

void hpBar::updateHp() {
    if (Enemy* e = target.get()) setAmount(e->Lives() / e->LivesMax());
}

void hpBar::fixedUpdate() {
    Enemy* e = target.get();
    // An enemy that left the field without dying raises no event; its bar would
    // stay for the rest of the game, and a long game would pile them up.
    if (!e) {
        engine().destroy(gameObject());
        return;
    }
    Vec3 at = e->gameObject()->position() + Vec3{0, trackShield ? kShieldOffset : kHealthOffset, 0};
    GUIscript* gui = GUIscript::instance.get();
    Vec3 p = gui ? gui->screenPointOf(at) : at;
    gameObject()->localPosition = {p.x, p.y, 0};
}

}  // namespace sky
