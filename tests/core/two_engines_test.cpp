// Two engines in one process, side by side: each has its own objects, handles and
// services (input, physics, sound output, drawing, records), and one going leaves
// the other untouched.
#include <gtest/gtest.h>

#include "platform/audio/output.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/components.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render_system.h"
#include "platform/render/renderers.h"

using namespace sky;

namespace {

// Counts the contacts its object enters.
class Hits : public ComponentOf<Hits> {
public:
    static constexpr const char* kKind = "TwoEnginesHits";
    std::vector<std::string> seen;
    void onTriggerEnter(GameObject& other) override { seen.push_back(other.name); }
};

struct Shots final : audio::AudioOut {
    std::vector<std::string> played;
    void playOneShot(std::string_view c, float, float) override { played.emplace_back(c); }
    void playMusic(std::string_view) override {}
    void setEffectsOn(bool) override {}
    void setMusicOn(bool) override {}
};

// Remembers how many meshes each frame it was given had.
struct Frames final : render::Renderer {
    std::vector<size_t> meshes;
    void draw(const render::RenderFrame& f) override { meshes.push_back(f.items.size()); }
};

// A trigger box at x with a contact counter.
Hits* box(Engine& e, const std::string& name, float x) {
    GameObject* o = e.create(name);
    o->localPosition = {x, 0, 0};
    o->addComponent<BoxCollider>()->isTrigger = true;
    return o->addComponent<Hits>();
}

}  // namespace

TEST(TwoEngines, KeepTheirOwnObjectsAndServices) {
    auto a = std::make_unique<Engine>();
    Engine b;

    // Handles name objects of their own engine only, even at the same slot.
    GameObject* inA = a->create("same");
    GameObject* inB = b.create("same");
    ASSERT_EQ(inA->ref().slot, inB->ref().slot);
    EXPECT_EQ(inA->ref().get(), inA);
    EXPECT_EQ(inB->ref().get(), inB);
    EXPECT_EQ(b.resolve(inA->ref()), nullptr);

    // Input: a touch fed to one engine is not seen by the other.
    input::Input& inputA = input::Input::of(*a);
    input::Input& inputB = input::Input::of(b);
    ASSERT_NE(&inputA, &inputB);
    inputA.feedTouch(0, input::TouchPhase::Began, 10, 20);
    a->frame(1.f / 60);
    b.frame(1.f / 60);
    EXPECT_EQ(inputA.touchCount(), 1);
    EXPECT_EQ(inputB.touchCount(), 0);

    // Physics: each engine's colliders meet only each other, in a world of its own.
    Hits* a1 = box(*a, "a1", 0);
    box(*a, "a2", 0.5f);
    Hits* b1 = box(b, "b1", 0);
    box(b, "b2", 5);  // apart in b; at a1's place it would be hit in a
    a->frame(0.02f);
    b.frame(0.02f);
    EXPECT_EQ(a1->seen, std::vector<std::string>{"a2"});
    EXPECT_TRUE(b1->seen.empty());
    ASSERT_NE(PhysicsSystem::find(*a), PhysicsSystem::find(b));
    EXPECT_EQ(PhysicsSystem::find(*a)->colliderCount(), 2u);

    // Sound output and records.
    Shots& soundA = a->install(std::make_unique<Shots>());
    audio::output(*a).playOneShot("shot", 1, 0);
    audio::output(b).playOneShot("hit", 1, 0);
    EXPECT_EQ(soundA.played, std::vector<std::string>{"shot"});
    a->prefs().setInt("best", 7);
    EXPECT_EQ(b.prefs().getInt("best"), 0);

    // Drawing: an engine with a render service draws its own scene only.
    Frames screenB;
    b.install(std::make_unique<render::RenderSystem>(screenB));
    b.create("mesh")->addComponent<MeshRenderer>();
    a->create("mesh")->addComponent<MeshRenderer>();
    a->create("mesh")->addComponent<MeshRenderer>();
    a->frame(1.f / 60);
    b.frame(1.f / 60);
    EXPECT_EQ(screenB.meshes, std::vector<size_t>{1});

    // One engine going leaves the other running; handles into it read empty.
    ObjRef gone = inA->ref();
    a.reset();
    EXPECT_EQ(gone.get(), nullptr);
    Engine c;  // may take the gone engine's number: its handles still never match
    GameObject* inC = c.create("new");
    EXPECT_EQ(gone.get(), nullptr);
    EXPECT_EQ(inC->ref().get(), inC);
    box(b, "b3", 0.2f);
    b.frame(0.02f);
    EXPECT_EQ(b1->seen, std::vector<std::string>{"b3"});
    EXPECT_EQ(inB->ref().get(), inB);
}
