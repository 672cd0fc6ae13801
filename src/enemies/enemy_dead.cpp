#include "enemies/enemy_dead.h"

#include "platform/physics/components.h"
#include "platform/render/renderers.h"

namespace sky {

namespace {
RegisterComponent<EnemyDead> reg;
}

void EnemyDead::define(Kind<EnemyDead>& f) {
    f.field("deathExplosionForce", &EnemyDead::deathExplosionForce).range(0, 1e5)
        .field("deathExplosionRandomization", &EnemyDead::deathExplosionRandomization).range(0, 1e5)
        .field("persistence", &EnemyDead::persistence).range(0, 100)
        .field("lifeTimeMax", &EnemyDead::lifeTimeMax).range(-1e6, 3600)
        .field("lifeTime", &EnemyDead::lifeTime).range(0, 3600);
}

void EnemyDead::awake() {
    for (Rigidbody* b : gameObject()->getComponentsInChildren<Rigidbody>()) rb.push_back(b);
    for (MeshRenderer* m : gameObject()->getComponentsInChildren<MeshRenderer>()) renderers.push_back(m);
}

void EnemyDead::setMaterial(const render::Material& m) {
    material = m;
    for (auto& r : renderers)
        if (MeshRenderer* mr = r.get()) mr->material = m;
}

void EnemyDead::start() {
    // Debris is only looked at: its draws come from the visual stream, so that how
    // many pieces fly never changes the game.
    Random& random = engine().visualRandom();
    for (auto& body : rb) {
        Rigidbody* b = body.get();
        if (!b) continue;
        if (persistence >= 1 || random.range(0.f, 1.f) < persistence) partList.push_back(body);
        else engine().destroy(b->gameObject());
    }
    GameObject* self = gameObject();
    Mat4 toLocal = self->worldMatrix().inverse();
    for (auto& body : partList) {
        Rigidbody* b = body.get();
        GameObject* piece = b->gameObject();
        // The piece's offset from the debris's origin in the debris's own axes.
        Vec3 offset = piece->parent() == self ? piece->localPosition : toLocal.transformPoint(piece->position());
        Vec3 dir = offset.normalized();
        float strength = deathExplosionForce + random.range(-deathExplosionRandomization, deathExplosionRandomization);
        // Applied as a world direction for one step, not turned by the debris's rotation.
        b->addForce(dir * strength);
    }
    partList.clear();
}

void EnemyDead::update() {
    if (lifeTimeMax <= 0) return;
    lifeTime += engine().deltaTime();
    if (lifeTime >= lifeTimeMax) engine().destroy(gameObject());
}

}  // namespace sky
