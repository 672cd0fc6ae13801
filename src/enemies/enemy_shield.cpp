#include "enemies/enemy_shield.h"

#include "platform/render/renderers.h"

namespace sky {

namespace {
RegisterComponent<EnemyShield> reg;
}

void EnemyShield::define(Kind<EnemyShield>& f) {
    f.field("shieldMaterial", &EnemyShield::shieldMaterial)
        .field("fadeSpeed", &EnemyShield::fadeSpeed).range(0, 1000)
        .field("minOpacity", &EnemyShield::minOpacity).range(0, 1);
}

void EnemyShield::awake() { rend = gameObject()->getComponent<MeshRenderer>(); }

// Each visual renders with its own copy of the shield material, so each fades alone.
void EnemyShield::start() {
    if (MeshRenderer* r = rend.get()) r->material = shieldMaterial;
}

// Without a renderer the visual has nothing to show and keeps its opacity here.
float EnemyShield::opacity() const {
    MeshRenderer* r = rend.get();
    return r ? r->material.color.a : shieldMaterial.color.a;
}
void EnemyShield::setOpacity(float a) {
    if (MeshRenderer* r = rend.get()) r->material.color.a = a;
    else shieldMaterial.color.a = a;
}

void EnemyShield::pulse() {
    fadeDir = -1;
    setOpacity(1);
}

void EnemyShield::update() {
    // No pause test: the visual goes on fading while the game is paused.
    float t = engine().deltaTime();
    float a = opacity();
    if (fadeDir < 0) {
        if (a > minOpacity || dead) {
            a -= fadeSpeed * t;
            // A used-up shield fades on past the turning point, down to nothing.
            if (a < minOpacity && !dead) a = minOpacity;
        } else {
            fadeDir = 1;
        }
    } else if (fadeDir > 0) {
        if (a < 1) {
            a += fadeSpeed * t;
            if (a > 1) a = 1;
        } else {
            fadeDir = 0;
        }
    }
    setOpacity(a);
    if (a <= 0) engine().destroy(gameObject());
}

}  // namespace sky
