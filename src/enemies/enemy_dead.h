#pragma once
// Debris of a destroyed enemy or of a bullet impact. TODO: the pieces, their
// colour and fading arrive with the enemies; the game manager already sets these.
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/render/frame.h"

namespace sky {

class EnemyDead : public ComponentOf<EnemyDead> {
public:
    static constexpr const char* kKind = "EnemyDead";
    static void fields(FieldList<EnemyDead>& f) {
        f.add("lifeTimeMax", &EnemyDead::lifeTimeMax).add("persistence", &EnemyDead::persistence);
    }

    float lifeTimeMax = 4;
    float persistence = 1;
    render::Material material;

    void setMaterial(const render::Material& m) { material = m; }
};

}  // namespace sky
