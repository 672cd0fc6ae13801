// A template based on another may replace a component with one of a kind derived
// from it: the derived kind takes the base component's place and keeps its values;
// and a component of the base kind sets its values on a derived one.
#include <gtest/gtest.h>

#include "enemies/enemy_shooter.h"
#include "enemies/enemy_triple_shooter.h"
#include "platform/data/game_data.h"

using namespace sky;

TEST(DerivedComponentBase, ADerivedKindTakesItsBasesComponentAndValues) {
    Engine e;
    data::GameData d(e);
    d.addTemplateText("cube", R"({"tag": "enemy", "components": [
        {"type": "Enemy", "livesMax": 2, "scoreReward": 7}, {"type": "BoxCollider"}]})", "templates/cube.json");
    d.addTemplateText("shooter", R"({"base": "cube", "components": [
        {"type": "EnemyShooter", "livesMax": 6, "shotsPerBurst": 3}]})", "templates/shooter.json");
    d.addTemplateText("triple", R"({"base": "shooter", "components": [
        {"type": "EnemyTripleShooter", "angle": 20}, {"type": "Enemy", "gold": true}]})", "templates/triple.json");
    d.resolve();
    GameObject* shooter = e.instantiate(e.findTemplate("shooter"), {}, Quat::identity());
    ASSERT_EQ(shooter->getComponentsInChildren<Enemy>().size(), 1u);
    auto* s = dynamic_cast<EnemyShooter*>(shooter->getComponent<Enemy>());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->scoreReward, 7) << "from the base";
    EXPECT_EQ(s->livesMax, 6.f);
    EXPECT_EQ(s->shotsPerBurst, 3);

    // And the other way round: the base kind's own values set on the derived one.
    GameObject* triple = e.instantiate(e.findTemplate("triple"), {}, Quat::identity());
    std::vector<Enemy*> enemies = triple->getComponentsInChildren<Enemy>();
    ASSERT_EQ(enemies.size(), 1u);
    auto* t = dynamic_cast<EnemyTripleShooter*>(enemies[0]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->shotsPerBurst, 3);
    EXPECT_EQ(t->angle, 20.f);
    EXPECT_TRUE(t->gold);
    EXPECT_EQ(t->scoreReward, 7);
}
