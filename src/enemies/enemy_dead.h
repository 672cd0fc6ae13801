#pragma once
// Debris: a template of several loose pieces, each with its own rigid body and mesh
// renderer. The game manager makes a copy where an enemy died (or, scaled down and
// thinned out, where a bullet hit) and hands it the colour; the pieces burst apart,
// fall down the screen and go when the debris's lifetime runs out or a boundary
// wall takes them.
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/render/frame.h"

namespace sky {

class MeshRenderer;
class Rigidbody;

class EnemyDead : public ComponentOf<EnemyDead> {
public:
    static constexpr const char* kKind = "EnemyDead";
    static void define(Kind<EnemyDead>& f);

    float deathExplosionForce = 5;
    float deathExplosionRandomization = 1;
    // The pieces' bodies and renderers, in template order: every rigid body and mesh
    // renderer below the debris object, found when the copy is made.
    std::vector<Ref<Rigidbody>> rb;
    std::vector<Ref<MeshRenderer>> renderers;
    std::vector<Ref<Rigidbody>> partList;  // the survivors, only during the start hook
    float persistence = 1;   // share of pieces kept; 1 or more keeps all
    float lifeTimeMax = 0;   // age at which the debris goes; 0 or less: never
    float lifeTime = 0;
    render::Material material;  // the colour last handed over, as its pieces wear it

    void awake() override;
    void start() override;
    void update() override;

    void setMaterial(const render::Material& m);
};

}  // namespace sky
