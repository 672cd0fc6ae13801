// A new enemy kind is a class with its overrides and one registration line: its
// files set the enemy's fields on it, its copies stay of its kind, and the enemy's
// events are found on it by the enemy's names.
#include <gtest/gtest.h>

#include "enemies/enemy.h"
#include "platform/data/game_data.h"

using namespace sky;

namespace {

class Sinker : public Derived<Sinker, Enemy> {
public:
    static constexpr const char* kKind = "TestSinker";
    static void define(Kind<Sinker>& k) { k.field("depth", &Sinker::depth); }
    float depth = 0;
    int ticks = 0;
    void fixedUpdate() override { ++ticks; }
};

RegisterComponent<Sinker> reg;

}  // namespace

TEST(DerivedEnemyKind, TakesTheEnemysFieldsAndEventsAndStaysOfItsKindWhenCopied) {
    Engine e;
    data::GameData d(e);
    d.addTemplateText("sinker", R"({"tag": "enemy", "components": [
        {"type": "TestSinker", "livesMax": 3, "speed": 1.5, "gold": true, "depth": 2}]})", "templates/sinker.json");
    d.resolve();
    GameObject* o = e.instantiate(e.findTemplate("sinker"), {}, Quat::identity());
    auto* s = dynamic_cast<Sinker*>(o->getComponent<Enemy>());
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->kindName(), "TestSinker");
    EXPECT_FLOAT_EQ(s->livesMax, 3.f);
    EXPECT_FLOAT_EQ(s->speed, 1.5f);
    EXPECT_TRUE(s->gold);
    EXPECT_FLOAT_EQ(s->depth, 2.f);
    EXPECT_EQ(findEvent(*o, "Enemy.OnDeath"), &s->OnDeath);
    EXPECT_EQ(findEvent(*o, "TestSinker.OnHpChanged"), &s->OnHpChanged);
    e.frame(Engine::kFixedStep);
    EXPECT_EQ(s->ticks, 1);  // its own override runs in place of the enemy's
}

namespace {
// A step several kinds share, abstract, with a field of its own.
class Hoverer : public Derived<Hoverer, Enemy> {
public:
    static void define(Kind<Hoverer>& k) { k.field("hover", &Hoverer::hover); }
    float hover = 0;
    virtual int beat() const = 0;
};
class HoverCube : public Derived<HoverCube, Hoverer> {
public:
    static constexpr const char* kKind = "TestHoverCube";
    int beat() const override { return 2; }
};
RegisterComponent<HoverCube> regHover;
}  // namespace

TEST(DerivedEnemyKind, AKindBelowAnAbstractStepHasTheFieldsOfEveryStep) {
    const ComponentKind* k = ComponentRegistry::get().find("TestHoverCube");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->lineage, (std::vector<std::string>{"TestHoverCube", "Enemy"}));
    EXPECT_NE(k->field("hover"), nullptr);
    EXPECT_NE(k->field("livesMax"), nullptr);
    EXPECT_NE(k->event("OnDeath"), nullptr);
    Engine e;
    auto* c = e.create("c")->addComponent<HoverCube>();
    c->hover = 1.5f;
    auto copy = c->clone();
    ASSERT_NE(dynamic_cast<HoverCube*>(copy.get()), nullptr);
    EXPECT_FLOAT_EQ(static_cast<HoverCube*>(copy.get())->hover, 1.5f);
}
