// The physics components on scene objects: contacts reach the hooks of both objects once
// per entry, skipping objects being destroyed, inactive or with their collider off;
// rigid bodies move their objects, and objects moved by the game move their bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/components.h"

namespace sky {
namespace {

constexpr float kStep = Engine::kFixedStep;

// Records every contact its object hears, as "self>other" or "self#other"; may destroy
// its own object at its first trigger contact (a bullet that does not pierce) or switch
// off its own collider (a ship going down).
struct Log {
    std::vector<std::string> lines;
};
class Probe : public ComponentOf<Probe> {
public:
    static constexpr const char* kKind = "TestPhysicsProbe";
    Log* log = nullptr;
    bool destroySelfOnHit = false;
    bool colliderOffOnHit = false;
    Vec3 move;  // per physics tick, by setting the position

    void fixedUpdate() override {
        if (!(move == Vec3{})) gameObject()->setPosition(gameObject()->position() + move);
    }
    void onTriggerEnter(GameObject& other) override { hit(">", other); }
    void onCollisionEnter(GameObject& other) override { hit("#", other); }

private:
    void hit(const char* kind, GameObject& other) {
        log->lines.push_back(gameObject()->name + kind + other.name);
        if (destroySelfOnHit) engine().destroy(gameObject());
        if (colliderOffOnHit) gameObject()->getComponent<Collider>()->enabled = false;
    }
};

struct Scene {
    Engine engine;
    Log log;

    GameObject* box(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false) {
        GameObject* o = engine.create(name);
        o->localPosition = pos;
        auto* c = o->addComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        o->addComponent<Probe>()->log = &log;
        return o;
    }
    GameObject* ball(const std::string& name, Vec3 pos, float r, bool trigger = true) {
        GameObject* o = engine.create(name);
        o->localPosition = pos;
        auto* c = o->addComponent<SphereCollider>();
        c->radius = r;
        c->isTrigger = trigger;
        o->addComponent<Probe>()->log = &log;
        return o;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kStep);
    }
};

TEST(PhysicsComponents, BothSidesHearEachEntryOnce) {
    Scene s;
    s.box("enemy", {0, 3, 0}, {1, 1, 1});
    GameObject* bullet = s.ball("bullet", {0, 0, 0}, 0.1f);
    bullet->getComponent<Probe>()->move = {0, 0.2f, 0};
    s.frames(40);  // through the enemy and out again
    EXPECT_EQ(s.log.lines, (std::vector<std::string>{"enemy>bullet", "bullet>enemy"}));
}

// A bullet that destroys itself at its first hit is not told of the second enemy
// it touched in the same step, but that enemy is still told of the bullet: only
// the receiver's own pending destroy stops a contact.
TEST(PhysicsComponents, APendingDestroyStopsContactsToItsObjectButNotFromIt) {
    Scene s;
    s.box("first", {-0.3f, 2, 0}, {1, 1, 1});
    s.box("second", {0.3f, 2, 0}, {1, 1, 1});
    GameObject* bullet = s.ball("bullet", {0, 2, 0}, 0.1f);
    bullet->getComponent<Probe>()->destroySelfOnHit = true;
    s.frames(1);
    EXPECT_EQ(s.log.lines, (std::vector<std::string>{"first>bullet", "bullet>first", "second>bullet"}));
    s.frames(3);
    EXPECT_EQ(s.log.lines.size(), 3u);
}

// A collider switched off inside a contact hook hears no more contacts in that step;
// switched on again while still touching, it enters anew.
TEST(PhysicsComponents, ColliderSwitchedOffLeavesItsContacts) {
    Scene s;
    GameObject* ship = s.box("ship", {0, 0, 0}, {1, 1, 1}, true);
    ship->getComponent<Probe>()->colliderOffOnHit = true;
    s.ball("a", {0.3f, 0, 0}, 0.2f);
    s.ball("b", {-0.3f, 0, 0}, 0.2f);
    s.frames(1);
    EXPECT_EQ(s.log.lines, (std::vector<std::string>{"ship>a"}));  // a was made first
    s.frames(2);
    EXPECT_EQ(s.log.lines.size(), 1u);
    ship->getComponent<Probe>()->colliderOffOnHit = false;
    ship->getComponent<Collider>()->enabled = true;
    s.log.lines.clear();
    s.frames(1);
    EXPECT_EQ(s.log.lines, (std::vector<std::string>{"ship>a", "a>ship", "ship>b", "b>ship"}));
}

TEST(PhysicsComponents, InactiveObjectsTakeNoPart) {
    Scene s;
    s.box("wall", {0, 0, 0}, {2, 2, 2}, true);
    GameObject* bubble = s.ball("bubble", {0, 0, 0}, 0.5f);
    bubble->setActive(false);
    s.frames(2);
    EXPECT_TRUE(s.log.lines.empty());
    bubble->setActive(true);
    s.frames(1);
    EXPECT_EQ(s.log.lines, (std::vector<std::string>{"wall>bubble", "bubble>wall"}));
}

// The ship (a solid box without a rigid body) and an enemy cube with a dynamic body that
// the game moves down by setting its position: a collision for both, once.
TEST(PhysicsComponents, SolidCollisionWithAnEnemyMovedByPosition) {
    Scene s;
    s.box("ship", {0, 0, 0}, {1, 1, 1});
    GameObject* enemy = s.box("enemy", {0, 3, 0}, {1, 1, 1});
    auto* rb = enemy->addComponent<Rigidbody>();
    rb->useGravity = false;
    enemy->getComponent<Probe>()->move = {0, -0.1f, 0};
    s.frames(30);  // it reaches the ship after 20 steps and is pushed aside
    EXPECT_EQ(s.log.lines, (std::vector<std::string>{"ship#enemy", "enemy#ship"}));
    EXPECT_LT(enemy->position().y, 2.0f);
}

// Debris: a dynamic body falls down the screen, and a force given once acts for one
// step only. Its constraints hold while frozen, as at a pause.
TEST(PhysicsComponents, RigidbodyMovesItsObject) {
    Scene s;
    GameObject* piece = s.box("piece", {0, 0, 0}, {0.2f, 0.2f, 0.2f});
    auto* rb = piece->addComponent<Rigidbody>();
    rb->mass = 0.5f;
    rb->addForce({5, 0, 0});  // before its first step, as the debris start hook does
    s.frames(1);
    EXPECT_NEAR(rb->velocity().x, 5 / 0.5f * kStep, 1e-5);
    EXPECT_NEAR(rb->velocity().y, -9.81f * kStep, 1e-5);
    s.frames(1);
    EXPECT_NEAR(rb->velocity().x, 5 / 0.5f * kStep, 1e-5);
    EXPECT_LT(piece->position().y, 0.f);
    EXPECT_GT(piece->position().x, 0.f);

    physics::Freeze kept = rb->constraints();
    rb->setConstraints(physics::Freeze::All);
    s.frames(1);
    Vec3 held = piece->position();
    s.frames(5);
    EXPECT_EQ(piece->position(), held);
    rb->setConstraints(kept);
    s.frames(2);
    EXPECT_LT(piece->position().y, held.y);

    // A kinematic body stays where the game puts it.
    rb->isKinematic = true;
    piece->setPosition({1, 1, 0});
    s.frames(3);
    EXPECT_EQ(piece->position(), (Vec3{1, 1, 0}));
}

// Copies of a template get colliders of their own; when the last collider goes, so does
// the world, and the next scene's colliders start a fresh one.
TEST(PhysicsComponents, TemplatesCopyCollidersAndTheWorldEndsWithThem) {
    Scene s;
    GameObject* proto = s.engine.createPrototype("bulletTemplate");
    proto->addComponent<SphereCollider>()->radius = 0.1f;
    proto->getComponent<SphereCollider>()->isTrigger = true;
    proto->addComponent<Probe>()->log = &s.log;
    EXPECT_EQ(PhysicsSystem::find(s.engine), nullptr) << "a template takes no part";
    s.engine.addTemplate({proto->ref(), "bullet"});
    s.box("enemy", {0, 2, 0}, {1, 1, 1});
    GameObject* a = s.engine.instantiate(s.engine.findTemplate("bullet"), {0, 2, 0}, {});
    GameObject* b = s.engine.instantiate(s.engine.findTemplate("bullet"), {0.1f, 2, 0}, {});
    a->name = "a";
    b->name = "b";
    s.frames(1);
    EXPECT_EQ(s.log.lines, (std::vector<std::string>{"enemy>a", "a>enemy", "enemy>b", "b>enemy", "a>b", "b>a"}));
    PhysicsSystem* physics = PhysicsSystem::find(s.engine);
    ASSERT_NE(physics, nullptr);
    physics->setGravity({0, 0, 0});
    s.engine.loadSceneNow(0);  // no scene source: everything goes
    EXPECT_EQ(physics->colliderCount(), 0u);
    EXPECT_EQ(physics->world().gravity(), (Vec3{0, -9.81f, 0})) << "a fresh world";
    s.box("late", {0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(PhysicsSystem::find(s.engine), physics);
    EXPECT_EQ(physics->colliderCount(), 1u);
}

}  // namespace
}  // namespace sky
