/*
 * Checks which objects a wall takes out of the field, and how a wall tells the spawner that a held
 * enemy has reached it. Flags and reporting are tested by passing single contacts to
 * dispatchTrigger; the last test lets an enemy and debris move into a real trigger box and looks
 * at what their removal leaves behind.
 */
#include <gtest/gtest.h>

#include "../enemies/field.h"
#include "projectiles/wall.h"

using namespace sky;
using sky::test::Field;

namespace {

struct Walls : ::testing::Test, Field {
    Wall* wall(bool enemies, bool particles, bool enemyBullets, bool playerBullets, bool hold) {
        GameObject* o = e.create("wall");
        auto* w = o->addComponent<Wall>();
        w->destroyEnemies = enemies;
        w->destroyParticles = particles;
        w->destroyEnemyBullets = enemyBullets;
        w->destroyPlayerBullets = playerBullets;
        w->removeHoldWave = hold;
        return w;
    }
    GameObject* thing(const std::string& tag) {
        GameObject* o = e.create(tag);
        o->tag = tag;
        return o;
    }
};

}  // namespace

TEST_F(Walls, EachFlagRemovesItsOwnKindOnly) {
    struct Case {
        const char* name;
        bool enemies, particles, enemyBullets, playerBullets, hold;
        // Compared as one string, so the words must stand in the order in which the loop below
        // tries the tags.
        const char* removes;  // the tags it takes, in "enemy point bulletEnemy bullet player"
    };
    const Case cases[] = {
        {"no flag", false, false, false, false, false, ""},
        {"enemies", true, false, false, false, false, "enemy"},
        {"debris", false, true, false, false, false, "point"},
        {"enemy bullets", false, false, true, false, false, "bulletEnemy"},
        {"player bullets", false, false, false, true, false, "bullet"},
        {"hold only", false, false, false, false, true, ""},
        {"everything", true, true, true, true, true, "enemy point bulletEnemy bullet"},
    };
    for (const Case& c : cases) {
        Wall* w = wall(c.enemies, c.particles, c.enemyBullets, c.playerBullets, c.hold);
        std::string removed;
        // A fresh object for each tag keeps one contact from affecting the next. The player and
        // the untagged object appear in no expected list, so they must survive even the wall with
        // all flags set.
        for (const char* tag : {"enemy", "point", "bulletEnemy", "bullet", "player", ""}) {
            GameObject* o = thing(tag);
            e.dispatchTrigger(*w->gameObject(), *o);
            if (o->destroyPending()) removed += (removed.empty() ? "" : " ") + std::string(tag);
        }
        EXPECT_EQ(removed, c.removes) << c.name;
        frames(1);
    }
}

TEST_F(Walls, AHoldReleasingWallReportsEnemiesItDoesNotRemove) {
    // The first wall only reports, the second may also remove; running both against held enemies
    // shows that removal takes precedence over the report.
    Wall* release = wall(false, false, false, false, true);
    Wall* both = wall(true, false, false, false, true);
    GameObject* a = spawner->createEnemy({0, 0, 0}, enemyT);
    GameObject* b = spawner->createEnemy({2, 0, 0}, enemyT);
    GameObject* c = spawner->createEnemy({4, 0, 0}, enemyT);
    spawner->holdSpawning = {a->ref(), b->ref()};
    e.dispatchTrigger(*release->gameObject(), *c);  // not held: nothing to release
    EXPECT_EQ(spawner->holdSpawning.size(), 2u);
    e.dispatchTrigger(*release->gameObject(), *a);
    EXPECT_FALSE(a->destroyPending());
    EXPECT_EQ(spawner->holdSpawning, std::vector<ObjRef>{b->ref()});
    // Removing and reporting: the enemy goes and is never reported; the director
    // drops it from its list by itself once it is gone.
    e.dispatchTrigger(*both->gameObject(), *b);
    EXPECT_TRUE(b->destroyPending());
    // No frame has run since the contact, so b still being listed shows that the wall itself did
    // not release it.
    EXPECT_EQ(spawner->holdSpawning, std::vector<ObjRef>{b->ref()});
}

TEST_F(Walls, AnEnemyCrossingARemovingWallLeavesWithoutDying) {
    // The bottom wall of the field as the scene has it: a wide trigger box.
    Wall* bottom = wall(true, true, true, true, false);
    bottom->gameObject()->localPosition = {0, -9, 0};
    auto* box = bottom->gameObject()->addComponent<BoxCollider>();
    box->isTrigger = true;
    // Centred at y -9 and 2 high, the box has its top at -8, 3 units below the enemy's start; at
    // speed 6 the enemy gets there in about half a second, well within the 2 s run.
    box->size = {60, 2, 30};
    Enemy* en = spawnEnemy({0, -5, 0});
    en->Speed(6);
    int deaths = 0;
    en->OnDeath.subscribe(nullptr, [&deaths] { ++deaths; });
    // The enemy is destroyed during the run, so it is looked up through this reference afterwards;
    // en must not be used again by then.
    ObjRef r = en->gameObject()->ref();
    run(2);
    EXPECT_FALSE(r.get());
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(player->Score(), 0);
    EXPECT_EQ(e.findAll<EnemyDead>().size(), 0u);
    EXPECT_EQ(store.getInt("cubes"), 0);
    // Debris falling out of the field goes the same way, piece by piece.
    gm->spawnEnemyDead({0, -6, 0}, Quat::identity(), {});
    run(1.5);
    // The pieces are children of the EnemyDead object, so an emptied parent may remain; the check
    // also holds when no such object is left.
    for (EnemyDead* d : e.findAll<EnemyDead>()) EXPECT_TRUE(d->gameObject()->children().empty());
}
