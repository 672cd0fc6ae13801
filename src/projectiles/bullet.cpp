#include "projectiles/bullet.h"

#include "game/game_manager.h"
#include "platform/render/camera.h"
#include "projectiles/damageable.h"

namespace sky {

namespace {
RegisterComponent<Bullet> reg;
}

void Bullet::awake() {
    // A trail that is switched off still counts: the weapon turns it on.
    trail = gameObject()->getComponentInChildren<TrailRenderer>();
}

void Bullet::fixedUpdate() {
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->Paused()) return;
    // Moved by setting its position: no velocity, no drag, the direction as given.
    GameObject* o = gameObject();
    o->setPosition(o->position() + moveDir * speed * engine().deltaTime());
}

void Bullet::onTriggerEnter(GameObject& other) {
    // Above the top of the screen a bullet passes everything, so enemies still
    // coming in cannot be shot before the player sees them.
    if (Camera* cam = Camera::main(engine()))
        if (cam->worldToViewportPoint(gameObject()->position()).y > 1) return;
    if (other.tag == "enemy") impact(other);
}

void Bullet::impact(GameObject& g) {
    if (auto* target = g.getComponent<Damageable>()) target->loseLife(damage);
    GameObject* o = gameObject();
    if (GameManager* gm = GameManager::instance.get()) {
        auto* mesh = o->getComponentInChildren<MeshRenderer>();
        gm->spawnBulletScatter(o->position(), mesh ? mesh->material : render::Material{});
    }
    if (piercing)
        damage *= 0.85f;
    else
        engine().destroy(o);
}

}  // namespace sky
