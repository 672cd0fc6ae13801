/*
 * Checks how a shield's fading visual and an enemy's debris behave over time, by spawning them
 * from templates and stepping frames by hand. Fields that shape an object are set between spawning
 * it and its first frame, so that its start hook already finds them. The outcome is read back from
 * the renderer, the rigid bodies, the random stream or an ObjRef, which turns null once its object
 * is gone.
 */
#include <gtest/gtest.h>

#include "field.h"

using namespace sky;
using sky::test::Field;

namespace {

struct Visuals : ::testing::Test, Field {
    // A shield visual on its own, started, resting at the material's opacity.
    EnemyShield* shield(float opacity = 0.5f, float minOpacity = 0.3f) {
        GameObject* o = e.instantiate(shieldT, {0, 0, 0}, Quat::identity());
        auto* s = o->getComponent<EnemyShield>();
        // Set before the first frame, so the visual starts with this opacity; the frame below then
        // runs its start hook.
        s->shieldMaterial.color.a = opacity;
        s->minOpacity = minOpacity;
        frames(1);
        return s;
    }
    static float alpha(EnemyShield* s) { return s->rend->material.color.a; }

    EnemyDead* debris(Vec3 at = {}, Quat rot = Quat::identity()) {
        GameObject* o = e.instantiate(debrisT, at, rot);
        // Gravity would add to the velocities the burst tests compare, so it is off on the pieces.
        for (auto* rb : o->getComponentsInChildren<Rigidbody>()) rb->useGravity = false;
        return o->getComponent<EnemyDead>();
    }
};

}  // namespace

TEST_F(Visuals, APulseFadesToTheTurningPointBackToFullAndRests) {
    EnemyShield* s = shield();
    EXPECT_FLOAT_EQ(alpha(s), 0.5f);  // each visual renders its own copy of the material
    s->pulse();
    EXPECT_EQ(alpha(s), 1.f);
    double down = -1, up = -1;
    // Frame i ends at (i + 1) / 60 s. The opacity moves at 3 per second, 0.05 a frame, so the 0.7
    // between full and the turning point takes 14 frames each way.
    for (int i = 0; i < 120; ++i) {
        frames(1);
        if (down < 0 && alpha(s) <= s->minOpacity) down = (i + 1) / 60.0;
        if (down > 0 && up < 0 && s->fadeDir == 0) up = (i + 1) / 60.0;
    }
    EXPECT_NEAR(down, 0.7 / 3, 1.5 / 60);  // about 0.23 s down
    EXPECT_NEAR(up - down, 0.7 / 3 + 2 / 60.0, 2.5 / 60);  // a tick to turn, 0.23 s up, a tick to rest
    EXPECT_EQ(alpha(s), 1.f);
    EXPECT_TRUE(s->gameObject()->ref().get());
}

TEST_F(Visuals, APulseWhileFadingStartsAgainFromFull) {
    EnemyShield* s = shield();
    s->pulse();
    // The way down takes about 14 frames and the turn one more, so after 20 the opacity is rising
    // but not yet full.
    frames(20);  // fading back in
    ASSERT_EQ(s->fadeDir, 1);
    s->pulse();
    EXPECT_EQ(alpha(s), 1.f);
    frames(1);
    EXPECT_LT(alpha(s), 1.f);
    EXPECT_EQ(s->fadeDir, -1);
}

TEST_F(Visuals, AUsedUpShieldFlashesThenFadesToNothingAndGoes) {
    EnemyShield* s = shield();
    ObjRef r = s->gameObject()->ref();
    s->pulse();
    s->Dead(true);  // the same hit used the shield up
    int frame = 0;
    // r is tested before alpha() reads s, because s points to nothing usable once the object is
    // gone. The limit of 60 ends the loop if the shield stays.
    while (r.get() && frame < 60) {
        // A frame takes off 0.05, so a step that passes zero may end that far below it.
        EXPECT_GE(alpha(s), -0.06f);
        frames(1);
        ++frame;
    }
    EXPECT_FALSE(r.get());
    // From 1 to 0 at 3 per second is a third of a second, or 20 frames.
    EXPECT_NEAR(frame / 60.0, 1 / 3.0, 2 / 60.0);
}

TEST_F(Visuals, ATransparentShieldGoesInItsFirstTick) {
    GameObject* o = e.instantiate(shieldT, {0, 0, 0}, Quat::identity());
    o->getComponent<EnemyShield>()->shieldMaterial.color.a = 0;
    ObjRef r = o->ref();
    frames(1);
    EXPECT_FALSE(r.get());  // destroyed in that tick, gone at the end of its frame
}

TEST_F(Visuals, WithoutATurningPointTheFirstPulseRemovesALiveShieldsVisual) {
    // With a turning point of 0 the fade reaches nothing, which removes the visual although Dead
    // was not called.
    EnemyShield* s = shield(0.5f, 0);
    ObjRef r = s->gameObject()->ref();
    s->pulse();
    frames(30);
    EXPECT_FALSE(r.get());
}

TEST_F(Visuals, TheVisualFadesOnWhileTheGameIsPaused) {
    EnemyShield* s = shield();
    gm->pauseGame();
    s->pulse();
    frames(5);
    EXPECT_LT(alpha(s), 1.f);
}

TEST_F(Visuals, DebrisTakesTheMaterialOnEveryPiece) {
    EnemyDead* d = debris();
    ASSERT_EQ(d->renderers.size(), 2u);
    ASSERT_EQ(d->rb.size(), 2u);
    render::Material m{{0.2f, 0.9f, 0.1f, 1}, false, 0.3f};
    d->setMaterial(m);
    for (auto& r : d->renderers) EXPECT_EQ(r->material.color, m.color);
}

TEST_F(Visuals, FullPersistenceKeepsEveryPieceWithoutAThinningDraw) {
    EnemyDead* d = debris();
    // A copy taken before the start hook draws. One draw more or fewer than two would put the
    // streams out of step, and the next values would differ.
    Random expected = e.visualRandom();
    expected.next();  // one draw per piece for the strength of its push, none to thin
    expected.next();
    frames(1);
    EXPECT_EQ(e.visualRandom().next(), expected.next());
    for (auto& c : d->gameObject()->children()) EXPECT_FALSE(c.get()->destroyPending());
    EXPECT_TRUE(d->partList.empty());
}

TEST_F(Visuals, PiecesBurstAlongTheirOffsetsAsWorldDirections) {
    // Turned by 180 degrees, a local +x offset points to world -x. The expected velocity keeps the
    // sign of the local offset, so the push must not turn with the object.
    EnemyDead* d = debris({0, 2, 0}, Quat::aroundZ(180));
    d->deathExplosionForce = 100;
    d->deathExplosionRandomization = 0;
    frames(3);  // start hook, then a physics step
    ASSERT_EQ(d->gameObject()->children().size(), 2u);
    for (auto& rb : d->rb) {
        Vec3 v = rb->velocity();
        float localX = rb->gameObject()->localPosition.x;
        // force 100 for one 0.02 s step on mass 1: 2 units per second along +-x
        EXPECT_NEAR(v.x, localX > 0 ? 2.f : -2.f, 0.05f);
        EXPECT_NEAR(v.y, 0, 1e-4f);
    }
}

TEST_F(Visuals, APieceAtTheOriginGetsNoPush) {
    EnemyDead* d = debris();
    // Moved before the first frame, since the push follows the offset and a zero offset has no
    // direction.
    d->rb[0]->gameObject()->localPosition = {};
    d->deathExplosionForce = 100;
    frames(3);
    EXPECT_EQ(d->rb[0]->velocity(), (Vec3{}));
    EXPECT_GT(d->rb[1]->velocity().x, 1.f);
}

TEST_F(Visuals, ThinnedDebrisKeepsAboutItsShareAndMayKeepNothing) {
    int kept = 0, total = 0, empty = 0;
    // 400 rounds of two pieces give 800 samples, of which about 200 should stay. If the pieces are
    // drawn independently, 0.75 * 0.75, or about 56 percent, of the rounds keep none.
    for (int i = 0; i < 400; ++i) {
        EnemyDead* d = debris();
        d->persistence = 0.25f;
        d->lifeTimeMax = 0.05f;
        frames(1);
        size_t n = 0;
        for (auto& c : d->gameObject()->children())
            n += c.get() && !c.get()->destroyPending();
        kept += int(n);
        total += 2;
        empty += n == 0;
        frames(4);  // gone by its lifetime
    }
    EXPECT_NEAR(double(kept) / total, 0.25, 0.04);
    EXPECT_GT(empty, 0);
    EXPECT_EQ(e.findAll<EnemyDead>().size(), 0u);
}

TEST_F(Visuals, DebrisGoesInTheFirstFrameTickItsAgeReachesItsLifetime) {
    EnemyDead* d = debris();
    d->lifeTimeMax = 0.5f;
    ObjRef r = d->gameObject()->ref();
    int frame = 0;
    while (r.get() && frame < 100) {
        // 0.125 is exact in binary, so four frames add up to exactly 0.5 and the count can be
        // compared for equality.
        frames(1, 0.125f);
        ++frame;
    }
    EXPECT_EQ(frame, 4);
    EnemyDead* forever = debris();
    // Zero turns the age limit off instead of ending the debris at once.
    forever->lifeTimeMax = 0;
    ObjRef f = forever->gameObject()->ref();
    run(10);
    EXPECT_TRUE(f.get());
}
