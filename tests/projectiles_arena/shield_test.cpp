/*
 * Checks what a shield bubble does to whatever touches it: enemy bullets are absorbed, enemies
 * lose ten, other tags pass untouched, and the first absorbed bullet starts a one-second delay
 * that ends with the player's shield off. Most contacts are handed straight to dispatchTrigger,
 * while a fast enemy is also sent through the real trigger sphere so that physics reports the
 * entry.
 */
#include <gtest/gtest.h>

#include "../enemies/field.h"
#include "projectiles/shield.h"

using namespace sky;
using sky::test::Field;

namespace {

struct Bubble : ::testing::Test, Field {
    GameObject* bubble = nullptr;
    Shield* shield = nullptr;
    Bubble() {
        bubble = e.create("ShieldBubble", player->gameObject());
        bubble->localScale = {2.2f, 2.2f, 2.2f};
        shield = bubble->addComponent<Shield>();
        auto* sphere = bubble->addComponent<SphereCollider>();
        sphere->isTrigger = true;
        player->shield = bubble->ref();
        player->setShieldActive(true);
        frames(1);
    }
    GameObject* enemyBullet() {
        GameObject* o = e.create("bulletEnemy");
        o->tag = "bulletEnemy";
        return o;
    }
};

}  // namespace

TEST_F(Bubble, TheShieldGoesOneSecondAfterItsFirstContactWhateverFollows) {
    GameObject* first = enemyBullet();
    GameObject* second = enemyBullet();
    e.dispatchTrigger(*bubble, *first);
    double t0 = e.time();
    EXPECT_TRUE(first->destroyPending());
    run(0.6);
    e.dispatchTrigger(*bubble, *second);  // still absorbed
    EXPECT_TRUE(second->destroyPending());
    // At 60 frames a second this stops 0.975 to 0.992 s after the contact; the 2.5 frames that
    // follow then cross the one-second mark without hanging on a single frame's rounding.
    while (e.time() < t0 + 1 - 1.5 / 60) {
        EXPECT_TRUE(player->ShieldActive());
        frames(1);
    }
    run(2.5 / 60);
    EXPECT_FALSE(player->ShieldActive());
    // The second contact's own switch-off only repeats it.
    player->setShieldActive(true);
    // The second contact came at 0.6 s, so its switch-off falls due near 1.6 s; the clock stands
    // just past 1 s and this carries it to about 1.7 s.
    run(0.7);
    EXPECT_FALSE(player->ShieldActive());
}

TEST_F(Bubble, EnemiesTakeTenOncePerEntryThroughTheirOwnRules) {
    Enemy* en = spawnEnemy({0, 5, 0});
    en->LivesMax(30);
    en->lives = 30;
    en->Speed(40);  // fast: one entry is still one hit
    run(0.25);
    EXPECT_EQ(en->Lives(), 20.f);
    EXPECT_FALSE(en->gameObject()->destroyPending());
    // Back above and through again: a new entry.
    en->gameObject()->setPosition({0, 5, 0});
    run(0.25);
    EXPECT_EQ(en->Lives(), 10.f);

    Enemy* shielded = spawner->createEnemy({3, 0, 0}, enemyT)->getComponent<Enemy>();
    shielded->setShield(5);
    frames(1);
    e.dispatchTrigger(*bubble, *shielded->gameObject());
    EXPECT_EQ(shielded->Shield(), -5.f);  // the shield takes the whole ram
    EXPECT_EQ(shielded->Lives(), 5.f);
}

TEST_F(Bubble, OtherContactsAreIgnored) {
    for (const char* tag : {"bullet", "point", "player", ""}) {
        GameObject* o = e.create(tag);
        o->tag = tag;
        e.dispatchTrigger(*bubble, *o);
        EXPECT_FALSE(o->destroyPending()) << tag;
    }
    // Twice the switch-off delay, so a countdown started by one of these contacts would show.
    run(2);
    EXPECT_TRUE(player->ShieldActive());
}

TEST_F(Bubble, ASwitchedOffBubbleDropsItsPendingSwitchOff) {
    e.dispatchTrigger(*bubble, *enemyBullet());
    run(0.5);
    player->disablePlayer();  // the ship's death deactivates the bubble
    run(1);
    EXPECT_TRUE(player->ShieldActive());  // left as it was
}
