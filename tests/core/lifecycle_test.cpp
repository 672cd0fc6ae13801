/*
 * Drives an Engine by hand, one frame() at a time, and checks hook order, object lifetime and
 * scene changes. Probe components write each hook into a process-wide log, which the tests compare
 * with the expected entries. That log outlives the fixture's engine, so SetUp empties it before
 * each test. Some tests also clear it midway, so that the next comparison covers just what
 * follows.
 */
#include <gtest/gtest.h>

#include "probe.h"

using namespace sky;
using sky::test::log;
using sky::test::Probe;

namespace {
RegisterComponent<Probe> reg;

struct Core : ::testing::Test {
    Engine e;
    void SetUp() override { log().clear(); }
    // The label names both the object and its Probe. It goes in through the constructor because
    // awake runs inside addComponent: make("a") must already log "a.awake".
    Probe* make(const std::string& label, GameObject* parent = nullptr) {
        auto* o = e.create(label, parent);
        return o->addComponent<Probe>(label);
    }
};

// A template whose component set-up happens between creation and start.
class Spawner : public ComponentOf<Spawner> {
public:
    static constexpr const char* kKind = "TestSpawner";
    static void define(Kind<Spawner>&) {}
    Template tpl;
    void update() override {
        // update runs every frame, so the flag limits the test to one copy.
        if (done) return;
        done = true;
        GameObject* o = engine().instantiate(tpl, {1, 2, 0}, Quat::identity());
        auto* p = o->getComponent<Probe>();
        log().push_back("after-instantiate:" + p->label);
        // The copy's awake has already run inside instantiate, but its start has not, so the new
        // label first shows in the next frame as "configured.start".
        p->label = "configured";
    }
    bool done = false;
};
}  // namespace

TEST_F(Core, HooksRunInFrameOrder) {
    make("a");
    EXPECT_EQ(log(), std::vector<std::string>{"a.awake"});  // creation hook at once
    log().clear();
    // 1/60 s: no physics step fits yet in the first frame; the start comes first.
    e.frame(1.f / 60);
    EXPECT_EQ(log(), (std::vector<std::string>{"a.start", "a.update"}));
    log().clear();
    e.frame(1.f / 60);  // 0.0333 s in total: one physics step, before the frame tick
    EXPECT_EQ(log(), (std::vector<std::string>{"a.fixed", "a.update"}));
}

TEST_F(Core, PhysicsStepsFollowElapsedTime) {
    auto* p = make("a");
    for (int i = 0; i < 60; ++i) e.frame(1.f / 60);
    EXPECT_EQ(p->updates, 60);
    // A frame is shorter than a step, so no frame gets two: 50 of the 60 frames carry a step and
    // 10 carry none.
    EXPECT_EQ(p->fixedUpdates, 50);  // one second at 0.02 s
    EXPECT_NEAR(e.time(), 1.0, 1e-6);
}

TEST_F(Core, InstantiateRunsCreationHookAndLetsCallerSetUpBeforeStart) {
    auto* proto = e.createPrototype("thing");
    // Setting the label after addComponent is early enough here, because a prototype runs no awake
    // of its own; the first log entry comes from the copy.
    proto->addComponent<Probe>()->label = "fresh";
    e.addTemplate({proto->ref(), "thing"});
    auto* sp = e.create("spawner")->addComponent<Spawner>();
    sp->tpl = e.findTemplate("thing");
    e.frame(1.f / 60);
    ASSERT_GE(log().size(), 2u);
    EXPECT_EQ(log()[0], "fresh.awake");
    EXPECT_EQ(log()[1], "after-instantiate:fresh");
    log().clear();
    e.frame(1.f / 60);
    EXPECT_EQ(log().front(), "configured.start");
}

TEST_F(Core, CopiesPointAtTheirOwnPartsNotAtTheTemplates) {
    auto* proto = e.createPrototype("ship");
    auto* child = e.createPrototype("bubble", proto);
    auto* p = proto->addComponent<Probe>();
    p->other = child->ref();
    e.addTemplate({proto->ref(), "ship"});
    GameObject* copy = e.instantiate(e.findTemplate("ship"), {0, -4, 0}, Quat::identity());
    GameObject* target = copy->getComponent<Probe>()->other.get();
    ASSERT_NE(target, nullptr);
    // The reference was set to the prototype's child, so the copy must have it redirected to its
    // own child.
    EXPECT_NE(target, child);
    EXPECT_EQ(target->parent(), copy);
    // The child has no offset of its own, so it sits exactly where the copy was placed.
    EXPECT_EQ(target->position(), (Vec3{0, -4, 0}));
}

TEST_F(Core, DestroyIsDeferredToTheEndOfTheFrameWithChildren) {
    auto* parent = make("parent");
    auto* child = make("child", parent->gameObject());
    // Handles are taken before the destroy, since the raw pointers cannot be used once the objects
    // are gone.
    ObjRef pr = parent->gameObject()->ref(), cr = child->gameObject()->ref();
    Ref<Probe> weak = child;
    e.frame(1.f / 60);
    e.destroy(parent->gameObject());
    // the running call may still use it
    EXPECT_TRUE(pr.get());
    EXPECT_TRUE(child->gameObject()->destroyPending());
    e.endOfFrame();
    EXPECT_FALSE(pr.get());
    EXPECT_FALSE(cr.get());
    EXPECT_FALSE(weak);
    // Only the parent was passed to destroy, yet the child's hook must run too. A search is used
    // because the log also holds the earlier hooks.
    EXPECT_NE(std::find(log().begin(), log().end(), "child.destroy"), log().end());
}

TEST_F(Core, ReusedSlotNeverRevivesAnOldHandle) {
    auto* a = e.create("a");
    ObjRef old = a->ref();
    e.destroy(a);
    e.endOfFrame();
    auto* b = e.create("b");
    // This makes sure the slot really was reused; otherwise the next check would not show that a
    // handle tells the old occupant from the new.
    EXPECT_EQ(b->ref().slot, old.slot);
    EXPECT_FALSE(old.get());
    EXPECT_EQ(b->ref().get(), b);
}

TEST_F(Core, InactiveObjectsNeitherStartNorTick) {
    auto* p = make("a");
    p->gameObject()->setActive(false);
    e.frame(1.f / 60);
    EXPECT_FALSE(p->started());
    p->gameObject()->setActive(true);
    e.frame(1.f / 60);
    EXPECT_TRUE(p->started());
    // The start was put off, not lost: on activation, start and the first update fall in the same
    // frame.
    EXPECT_EQ(p->updates, 1);
    p->enabled = false;
    e.frame(1.f / 60);
    EXPECT_EQ(p->updates, 1);
}

TEST_F(Core, CopyOfInactiveTemplateIsCreatedWhenFirstActivated) {
    auto* proto = e.createPrototype("box");
    proto->addComponent<Probe>()->label = "box";
    proto->setActive(false);
    GameObject* o = e.instantiate({proto->ref(), "box"}, {}, Quat::identity());
    EXPECT_TRUE(log().empty());
    // The inactive state is copied from the template, so awake waits for this call and then runs
    // inside it, without a frame.
    o->setActive(true);
    EXPECT_EQ(log(), std::vector<std::string>{"box.awake"});
}

TEST_F(Core, ScenesReplaceObjectsButSurvivorsStay) {
    struct Scenes : SceneSource {
        int sceneCount() const override { return 2; }
        void build(Engine& e, int index) override {
            auto* o = e.create("scene" + std::to_string(index));
            o->addComponent<Probe>()->label = "s" + std::to_string(index);
        }
    } scenes;
    e.setSceneSource(&scenes);
    e.loadSceneNow(0);
    // Made after scene 0 was built, so it would go with that scene but for the next call.
    auto* keeper = make("keeper");
    e.dontDestroyOnLoad(keeper->gameObject());
    ObjRef first = e.findByName("scene0")->ref();
    e.loadScene(1);
    EXPECT_TRUE(first.get());  // takes effect at the start of the next frame
    e.frame(1.f / 60);
    EXPECT_FALSE(first.get());
    EXPECT_TRUE(e.findByName("scene1"));
    EXPECT_TRUE(Ref<Probe>(keeper));
    EXPECT_EQ(e.sceneIndex(), 1);
}
