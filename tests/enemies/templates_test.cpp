// The shipped enemy and enemy bullet templates: each carries exactly one enemy
// component, of the kind the wave director's field names, with values that make it
// play (no inert shooter), and fires bullets that stay on the physics fast path.
#include <gtest/gtest.h>

#include "../support/shipped_game.h"
#include "enemies/enemy_shooter.h"
#include "enemies/enemy_shrinker.h"
#include "enemies/enemy_twister2.h"
#include "platform/physics/components.h"
#include "projectiles/bullet_enemy.h"

using namespace sky;

// Walks a table of the shipped enemy templates, makes a copy of each and checks the values it
// carries, without running a frame. The checks narrow step by step: first what holds for each
// enemy in the table, then extra demands on bosses, on shooters with their bullet template, on the
// pivot twister's markers and on the shrinker's size. Casts to the component's real class decide
// which of the later checks apply.
TEST(EnemyTemplates, EachIsOneEnemyOfItsKindAndTheShootersFireRealBullets) {
    sky::test::ShippedGame g;
    struct Case { const char* name; const char* kind; bool boss; };
    const Case cases[] = {
        {"enemyShooter", "EnemyShooter", false},
        {"enemyShooterTripleSimple", "EnemyTripleShooter", false},
        {"enemyShooterCross", "EnemyShooterCross", false},
        {"enemyShooterSideways", "EnemyShooterSideways", false},
        {"enemyShooterTriple", "EnemyTripleShooter", true},
        {"enemyTwister", "EnemyTwister", true},
        {"enemyTwister2", "EnemyTwister2", true},
        {"enemyDasher", "Enemy", false},
        {"enemyShrinker", "EnemyShrinker", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Template t = g.e.findTemplate(c.name);
        ASSERT_TRUE(t);
        GameObject* o = g.e.instantiate(t, {0, 30, 0}, Quat::identity());
        // The search takes in the children and finds derived classes too, so a plain Enemy left
        // beside a shooter would make the count two.
        std::vector<Enemy*> enemies = o->getComponentsInChildren<Enemy>();
        ASSERT_EQ(enemies.size(), 1u) << "one enemy component, not a cube's beside a shooter's";
        Enemy* en = enemies[0];
        EXPECT_STREQ(en->kindName(), c.kind);
        EXPECT_EQ(o->tag, "enemy");
        EXPECT_EQ(en->boss, c.boss);
        EXPECT_NE(o->getComponent<BoxCollider>(), nullptr);
        if (c.boss) {
            EXPECT_NE(o->getComponent<Rigidbody>(), nullptr) << "a boss needs a body to hold its place";
            EXPECT_GT(o->localScale.x, 2.f) << "larger than a cube";
            EXPECT_GE(en->livesMax, 40.f);
            // It brakes to a halt in the upper half: 1.5 s^2 below the spawn line.
            EXPECT_GT(20.5f - 1.5f * en->speed * en->speed, 7.5f);
        }
        if (auto* s = dynamic_cast<EnemyShooter*>(en)) {
            EXPECT_GT(s->timeBetweenBursts, 0.f);
            bool twister2 = dynamic_cast<EnemyTwister2*>(s) != nullptr;
            bool cross = std::string(c.kind) == "EnemyShooterCross" || std::string(c.kind) == "EnemyShooterSideways";
            // The cross shooter and the pivot twister ignore shotsPerBurst, as the pattern tests
            // show, so a zero there says nothing about whether they fire.
            if (!twister2 && !cross) {
                EXPECT_GT(s->shotsPerBurst, 0) << "not inert";
            }
            ASSERT_TRUE(s->bullet);
            GameObject* b = s->bullet.get();
            EXPECT_EQ(b->tag, "bulletEnemy");
            auto* be = b->getComponent<BulletEnemy>();
            ASSERT_NE(be, nullptr);
            EXPECT_GT(be->Speed(), 0.f);
            auto* col = b->getComponent<SphereCollider>();
            ASSERT_NE(col, nullptr);
            EXPECT_TRUE(col->isTrigger);
            // The collider's radius is multiplied by the bullet's scale because the limit applies
            // to its real size; enlarging the bullet can push it over as easily as a larger
            // radius.
            EXPECT_LE(col->radius * b->localScale.x, PhysicsSystem::kFastTriggerSize) << "on the fast path";
            if (twister2) {
                auto* t2 = static_cast<EnemyTwister2*>(s);
                GameObject* pivot = t2->shootPivot.get();
                GameObject* marker = t2->shootDirection.get();
                ASSERT_TRUE(pivot && marker);
                EXPECT_TRUE(pivot->isDescendantOf(o) && marker->isDescendantOf(pivot));
                // The distance from pivot to marker multiplies the bullet's speed, so it is
                // bounded on both sides: near 0 the bullets would hang still, and with a bullet
                // speed of 5 it has to stay below 1.6.
                float factor = (marker->position() - pivot->position()).length();
                EXPECT_GT(factor, 0.5f);
                EXPECT_LT(factor * be->Speed(), 8.f) << "spiral bullets a player can read";
            }
        }
        if (dynamic_cast<EnemyShrinker*>(en)) {
            // A shrinker dies at unit size, so a template of 1 or less would be gone in its first
            // physics tick.
            EXPECT_GT(o->localScale.x, 1.f) << "would die at once";
        }
        g.e.destroy(o);
    }
}
