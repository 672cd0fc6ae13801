#include "player/player_controller.h"

#include "game/game_manager.h"
#include "player/player.h"
#include "player/player_input.h"

namespace sky {

namespace {
RegisterComponent<PlayerController> reg;
}

void PlayerController::define(Kind<PlayerController>& f) {
    f.field("input", &PlayerController::input).field("playerSpeed", &PlayerController::playerSpeed).range(0, 1e4);
}

void PlayerController::awake() { player = gameObject()->getComponent<Player>(); }

void PlayerController::start() {
    if (PlayerInput* in = input.get()) in->TouchStarted.subscribe(this, [this] { touchStarted(); });
}

void PlayerController::touchStarted() {
    // The input stored the drag's start before raising this, so from now on the
    // finger's offset is measured from here.
    moveStartPos = gameObject()->position();
}

void PlayerController::fixedUpdate() {
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->Paused()) return;
    PlayerInput* in = input.get();
    if (!in) return;
    // Recomputed every tick, finger down or not: a lifted finger lets the ship
    // finish its way to the last destination.
    destination = moveStartPos + (in->TouchPos() - in->TouchStartPos());
    GameObject* o = gameObject();
    Vec3 pos = o->position();
    Vec3 toGo = destination - pos;
    float dist = toGo.length();
    float step = playerSpeed * engine().deltaTime();
    o->setPosition(dist <= step ? destination : pos + toGo * (step / dist));
}

void PlayerController::update() { checkEdges(); }

void PlayerController::checkEdges() {
    Player* p = player.get();
    if (!p) return;
    GameObject* o = gameObject();
    Vec3 pos = o->position();
    if (pos.x > p->MaxX())
        o->setPosition({p->MaxX(), pos.y, pos.z});
    else if (pos.x < -p->MaxX())
        o->setPosition({-p->MaxX(), pos.y, pos.z});
    pos = o->position();
    if (pos.y > p->MaxY())
        o->setPosition({pos.x, p->MaxY(), pos.z});
    else if (pos.y < -p->MaxY())
        o->setPosition({pos.x, -p->MaxY(), pos.z});
}

void PlayerController::resetMovement() {
    moveStartPos = gameObject()->position();
    destination = moveStartPos;
}

}  // namespace sky
