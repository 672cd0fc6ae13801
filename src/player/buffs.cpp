#include "player/buffs.h"

#include "frontend/audio_manager.h"
#include "hud/gui_script.h"
#include "hud/notifications.h"
#include "player/player.h"
#include "player/player_attack.h"

namespace sky {
namespace {
RegisterComponent<Buffs> reg;
}

PlayerAttack* Buffs::attack() {
    Player* p = Player::instance.get();
    return p ? p->Attack() : nullptr;
}

void Buffs::announce(const std::string& text) {
    if (GUIscript* gui = GUIscript::instance.get())
        if (Notifications* line = gui->notifications.get()) line->showNotification(text);
}

void Buffs::getRandomBuff() {
    buffForDraw(engine().random().range(0.f, 1.f));
    // Once, whatever the draw turned into.
    if (AudioManager* audio = AudioManager::instance.get()) audio->playPowerUp(gameObject()->position().x);
}

void Buffs::buffForDraw(float r) {
    // Six equal bands; bigBullets is not among them.
    if (r < 1.f / 6.f) shotSpeedUp();
    else if (r < 2.f / 6.f) damageUp();
    else if (r < 0.5f) piercingShots();
    else if (r < 4.f / 6.f) multishot();
    else if (r < 5.f / 6.f) shield();
    else smallBullets();
}

void Buffs::shotSpeedUp() {
    // At the fastest it changes nothing and is still announced.
    if (PlayerAttack* a = attack()) a->upgradeShotSpeed();
    announce("SHOT SPEED UP");
}

void Buffs::damageUp() {
    if (PlayerAttack* a = attack()) a->upgradeDamage();
    announce("DAMAGE UP");
}

void Buffs::piercingShots() {
    PlayerAttack* a = attack();
    if (!a) return;
    if (a->Piercing()) {
        Player* p = Player::instance.get();
        if (!p->ShieldActive()) shield();
        else if (engine().random().range(0.f, 1.f) > 0.5f) damageUp();
        else shotSpeedUp();
        return;
    }
    a->Piercing(true);
    announce("PIERCING SHOTS");
}

void Buffs::multishot() {
    PlayerAttack* a = attack();
    if (!a) return;
    // Five bullets a volley at most.
    if (a->Multishot() > 4) {
        shield();
        return;
    }
    a->Multishot(a->Multishot() + 1);
    announce("MULTI SHOT");
}

void Buffs::shield() {
    // Already on, it is set on again and announced.
    if (Player* p = Player::instance.get()) p->setShieldActive(true);
    announce("SHIELD");
}

void Buffs::smallBullets() {
    PlayerAttack* a = attack();
    if (!a) return;
    // The bullet size changes once a game; small and big exclude each other.
    if (a->BigBullets()) {
        damageUp();
        return;
    }
    if (a->SmallBullets()) {
        shotSpeedUp();
        return;
    }
    a->setSmallBullets();
    announce("TINY & FAST");
}

void Buffs::bigBullets() {
    PlayerAttack* a = attack();
    if (!a) return;
    if (a->SmallBullets()) {
        shotSpeedUp();
        return;
    }
    if (a->BigBullets()) {
        damageUp();
        return;
    }
    a->setBigBullets();
    announce("BIG & SLOW");
}

}  // namespace sky
