#pragma once
// The shield visual a shielded enemy carries as its child: it flashes at every hit
// the shield absorbs and, once the shield is used up, fades away and removes itself.
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/render/frame.h"

namespace sky {

class MeshRenderer;

class EnemyShield : public ComponentOf<EnemyShield> {
public:
    static constexpr const char* kKind = "EnemyShield";
    static void define(Kind<EnemyShield>& f);

    render::Material shieldMaterial;
    Ref<MeshRenderer> rend;
    float fadeSpeed = 3;
    float minOpacity = 0.3f;
    int fadeDir = 0;  // -1 fading out, +1 fading in, 0 at rest
    bool dead = false;

    bool Dead() const { return dead; }
    void Dead(bool d) { dead = d; }

    void awake() override;
    void start() override;
    void update() override;

    // Restarts the flash: full opacity, then fade out to minOpacity and back in.
    void pulse();

private:
    float opacity() const;
    void setOpacity(float a);
};

}  // namespace sky
