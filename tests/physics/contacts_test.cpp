// Contacts as the game sees them: one report per entry, which pairs meet at all, what
// switching an entry off does, and bodiless fast triggers against trigger volumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "helpers.h"
#include "platform/physics/volume.h"
#include "platform/physics/world.h"

namespace sky::physics {
namespace {

using namespace testing;

using UserPair = std::pair<uint64_t, uint64_t>;

std::vector<UserPair> enteredPairs(const World& w, bool triggers = true) {
    std::vector<UserPair> out;
    for (const Contact& c : w.entered())
        if (c.trigger == triggers) out.emplace_back(std::min(c.userA, c.userB), std::max(c.userA, c.userB));
    std::sort(out.begin(), out.end());
    return out;
}

// A trigger sphere flies through a box, leaves it, and comes back: the box is entered
// at the first step of each overlap only, for a trigger volume and a bodiless one alike.
TEST(Contacts, EachOverlapIsEnteredOnce) {
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast trigger" : "trigger volume");
        World w;
        w.add(box({1, 1, 1}, 1), at({0, 0, 0}));
        BodyDesc b = sphere(0.1f, 2, true);
        b.fastSmall = fast;
        BodyId bullet = w.add(b, at({0, -2, 0}));
        std::vector<int> entries;
        float y = -2;
        for (int i = 0; i < 80; ++i) {
            y += i < 40 ? 0.1f : -0.1f;  // up through the box and beyond, then back down
            w.setTransform(bullet, at({0, y, 0}));
            w.step(0.02f);
            for (const Contact& c : w.entered()) {
                EXPECT_TRUE(c.trigger);
                EXPECT_EQ(std::min(c.userA, c.userB), 1u);
                EXPECT_EQ(std::max(c.userA, c.userB), 2u);
                entries.push_back(i);
            }
        }
        // y reaches -1.1 (touching the box at -1.1 + 0.1 = -1.0) at step 8 going up; on
        // the way back, it is inside again once y drops to 1.1, at step 49.
        EXPECT_EQ(entries, (std::vector<int>{8, 49}));
    }
}

// Which pairs report what. Both entries of each case overlap from the start.
TEST(Contacts, TriggerAndSolidPairs) {
    struct Case {
        const char* name;
        BodyDesc a, b;
        int triggerContacts, solidContacts;
    };
    BodyDesc staticSolid = box({0.5f, 0.5f, 0.5f}, 1);
    BodyDesc staticTrigger = box({0.5f, 0.5f, 0.5f}, 2, true);
    BodyDesc dynamicSolid = dynamicBox({0.5f, 0.5f, 0.5f}, 2);
    BodyDesc kinematicSolid = dynamicSolid;
    kinematicSolid.kinematic = true;
    BodyDesc kinematicTrigger = kinematicSolid;
    kinematicTrigger.trigger = true;
    BodyDesc fastTrigger = sphere(0.25f, 2, true);
    fastTrigger.fastSmall = true;
    BodyDesc fastTrigger3 = fastTrigger;
    fastTrigger3.user = 3;
    BodyDesc dynamicTrigger = dynamicSolid;
    dynamicTrigger.trigger = true;
    auto as = [](BodyDesc d, uint64_t user) {
        d.user = user;
        return d;
    };
    const Case cases[] = {
        {"static trigger, static solid", staticSolid, staticTrigger, 1, 0},
        {"static trigger, static trigger", as(staticTrigger, 1), staticTrigger, 1, 0},
        {"kinematic trigger, static solid", staticSolid, kinematicTrigger, 1, 0},
        {"dynamic trigger, static solid", staticSolid, dynamicTrigger, 1, 0},
        {"fast trigger, static solid", staticSolid, fastTrigger, 1, 0},
        {"fast trigger, dynamic solid", as(dynamicSolid, 1), fastTrigger, 1, 0},
        {"fast trigger, fast trigger", as(fastTrigger, 1), fastTrigger3, 1, 0},
        {"dynamic solid, static solid", staticSolid, dynamicSolid, 0, 1},
        {"dynamic solid, kinematic solid", as(kinematicSolid, 1), dynamicSolid, 0, 1},
        {"static solid, static solid", staticSolid, as(staticSolid, 2), 0, 0},
        {"kinematic solid, static solid", staticSolid, kinematicSolid, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.add(c.a, at({0, 0, 0}));
        w.add(c.b, at({0.3f, 0.2f, 0}));
        w.step(0.02f);
        EXPECT_EQ(enteredPairs(w, true).size(), size_t(c.triggerContacts));
        EXPECT_EQ(enteredPairs(w, false).size(), size_t(c.solidContacts));
        w.step(0.02f);
        EXPECT_TRUE(w.entered().empty()) << "reported again while still in contact";
    }
}

// A trigger never pushes: a dynamic body falls through a trigger floor but lands on a
// solid one.
TEST(Contacts, TriggersDoNotPush) {
    for (bool trigger : {true, false}) {
        World w;
        w.add(box({5, 0.5f, 5}, 1, trigger), at({0, -0.5f, 0}));
        BodyId ball = w.add(dynamicBox({0.25f, 0.25f, 0.25f}, 2, true), at({0, 0.5f, 0}));
        int contacts = 0;
        for (int i = 0; i < 100; ++i) {
            w.step(0.02f);
            for (const Contact& c : w.entered()) {
                EXPECT_EQ(c.trigger, trigger);
                ++contacts;
            }
        }
        EXPECT_EQ(contacts, 1);
        if (trigger) {
            EXPECT_LT(w.transform(ball).position.y, -3.0f);
        } else {
            EXPECT_NEAR(w.transform(ball).position.y, 0.25f, 0.05f);
        }
    }
}

// Switching an entry off takes it out of its contacts at once; switched back on while
// still overlapping, it enters again. A removed entry's id names nothing any more.
TEST(Contacts, DisabledAndRemovedEntriesLeaveContacts) {
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast trigger" : "trigger volume");
        World w;
        BodyId wall = w.add(box({1, 1, 1}, 1), at({0, 0, 0}));
        BodyDesc b = box({0.1f, 0.1f, 0.1f}, 2, true);
        b.fastSmall = fast;
        BodyId bullet = w.add(b, at({0, 0, 0}));
        w.step(0.02f);
        EXPECT_EQ(enteredPairs(w).size(), 1u);

        w.setEnabled(bullet, false);
        w.step(0.02f);
        EXPECT_TRUE(w.entered().empty());
        w.setEnabled(bullet, true);
        w.step(0.02f);
        EXPECT_EQ(enteredPairs(w), (std::vector<UserPair>{{1, 2}}));

        // Off and on again between two steps still counts as leaving.
        w.setEnabled(wall, false);
        w.setEnabled(wall, true);
        w.step(0.02f);
        EXPECT_EQ(enteredPairs(w), (std::vector<UserPair>{{1, 2}}));

        // A disabled entry moved onto another meets nothing until it is switched on.
        BodyId other = w.add(box({0.5f, 0.5f, 0.5f}, 3, true), at({10, 0, 0}));
        w.setEnabled(other, false);
        w.setTransform(other, at({0.5f, 0, 0}));
        w.step(0.02f);
        EXPECT_TRUE(w.entered().empty());
        w.setEnabled(other, true);
        w.step(0.02f);
        EXPECT_EQ(enteredPairs(w), (std::vector<UserPair>{{1, 3}, {2, 3}}));

        w.remove(bullet);
        EXPECT_FALSE(w.contains(bullet));
        w.addForce(bullet, {1, 0, 0});  // a stale id is ignored
        w.setTransform(bullet, at({5, 5, 5}));
        BodyId again = w.add(b, at({0, 0, 0}));  // may take the freed slot
        EXPECT_FALSE(again == bullet);
        EXPECT_FALSE(w.contains(bullet));
        w.step(0.02f);
        EXPECT_EQ(enteredPairs(w), (std::vector<UserPair>{{1, 2}, {2, 3}}));
    }
}

TEST(Contacts, ScaleGrowsTheCollider) {
    World w;
    w.add(box({0.5f, 0.5f, 0.5f}, 1), at({0, 0, 0}));
    BodyId s = w.add(sphere(0.5f, 2, true), at({2, 0, 0}));
    w.step(0.02f);
    EXPECT_TRUE(w.entered().empty());
    // A sphere scales by its largest scale component.
    w.setTransform(s, {{2, 0, 0}, Quat{}, {1, 3.1f, 1}});
    w.step(0.02f);
    EXPECT_EQ(enteredPairs(w).size(), 1u);
}

// The game's scene in miniature, on seeded random layouts: enemy boxes and spheres,
// turned and scaled, some with dynamic bodies; static trigger walls; a kinematic
// trigger bubble; player bullets flying up and enemy bullets flying down, some turned,
// some switched off and on or removed along the way. Each step's trigger entries must be
// exactly those of a brute-force reference that tests every pair's volumes at the poses
// of that step, whether the bullets are bodiless fast triggers or trigger volumes.
struct Layout {
    struct Item {
        BodyDesc desc;
        Transform pose;
        Vec3 velocity;  // moved by setting the pose, as the game moves bullets
        bool bullet = false;
    };
    std::vector<Item> items;
};

Layout randomLayout(uint32_t seed, int bullets) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u01(0, 1), unit(-1, 1);
    Layout l;
    uint64_t user = 1;
    // Enemies on a jittered grid, so that no two solids touch and no body moves.
    for (int gx = 0; gx < 6; ++gx)
        for (int gy = 0; gy < 5; ++gy) {
            Layout::Item it;
            bool ball = u01(rng) < 0.25f;
            it.desc = ball ? sphere(0.3f + 0.3f * u01(rng), user++)
                           : box({0.25f + 0.3f * u01(rng), 0.25f + 0.3f * u01(rng), 0.4f}, user++);
            if (u01(rng) < 0.5f) {
                it.desc.hasBody = true;
                it.desc.gravity = false;
                it.desc.kinematic = u01(rng) < 0.3f;
            }
            it.desc.centre = {0.1f * unit(rng), 0.1f * unit(rng), 0};
            float s = 0.8f + 0.3f * u01(rng);
            it.pose = {{-6.f + 2.4f * gx + 0.2f * unit(rng), 1.f + 2.5f * gy + 0.2f * unit(rng), 0.1f * unit(rng)},
                       quatAxisAngle({unit(rng), unit(rng), 1}, 3.f * unit(rng)),
                       {s, s, s}};
            l.items.push_back(it);
        }
    // Boundary walls (static triggers) and the shield bubble (kinematic trigger sphere).
    for (float x : {-7.f, 7.f}) l.items.push_back({box({0.5f, 20, 2}, user++, true), at({x, 5, 0}), {}, false});
    l.items.push_back({box({8, 0.5f, 2}, user++, true), at({0, 13, 0}), {}, false});
    {
        BodyDesc bubble = sphere(1.2f, user++, true);
        bubble.hasBody = true;
        bubble.kinematic = true;
        l.items.push_back({bubble, at({0, -1, 0}), {0.5f, 0, 0}, false});
    }
    for (int i = 0; i < bullets; ++i) {
        Layout::Item it;
        bool down = i % 4 == 0;
        it.desc = u01(rng) < 0.5f ? sphere(0.05f + 0.1f * u01(rng), user++, true)
                                  : box({0.04f + 0.05f * u01(rng), 0.1f + 0.1f * u01(rng), 0.05f}, user++, true);
        it.desc.fastSmall = true;
        it.bullet = true;
        it.pose = {{6.5f * unit(rng), down ? 12.f + 2 * u01(rng) : -3.f + 2 * u01(rng), 0.1f * unit(rng)},
                   quatAxisAngle({0, 0, 1}, 0.4f * unit(rng)),
                   {1, 1, 1}};
        it.velocity = {0.8f * unit(rng), (down ? -1.f : 1.f) * (4 + 10 * u01(rng)), 0};
        l.items.push_back(it);
    }
    return l;
}

// Runs a layout and checks every step against the reference. Returns each step's
// trigger entries so that two runs can be compared.
std::vector<std::vector<UserPair>> runAgainstReference(const Layout& layout, bool bulletsFast, uint32_t seed) {
    World w;
    std::vector<BodyId> ids;
    std::vector<Transform> pose;
    std::vector<bool> on;
    for (const auto& it : layout.items) {
        BodyDesc d = it.desc;
        d.fastSmall = d.fastSmall && bulletsFast;
        ids.push_back(w.add(d, it.pose));
        pose.push_back(it.pose);
        on.push_back(true);
    }
    std::mt19937 rng(seed);
    std::set<UserPair> before;
    std::vector<std::vector<UserPair>> history;
    size_t entries = 0;
    for (int step = 0; step < 120; ++step) {
        for (size_t i = 0; i < layout.items.size(); ++i) {
            if (!ids[i].valid()) continue;
            const auto& it = layout.items[i];
            if (it.velocity == Vec3{}) continue;
            pose[i].position += it.velocity * 0.02f;
            w.setTransform(ids[i], pose[i]);
        }
        // Now and then a bullet is switched off or on, or removed, as hits and walls do.
        for (int k = 0; k < 3; ++k) {
            size_t i = rng() % layout.items.size();
            if (!layout.items[i].bullet || !ids[i].valid()) continue;
            uint32_t r = rng() % 10;
            bool leaves = r == 0 || (r < 6 && on[i]);
            if (r == 0) {
                w.remove(ids[i]);
                ids[i] = {};
            } else if (r < 6) {
                on[i] = !on[i];
                w.setEnabled(ids[i], on[i]);
            }
            // Leaving ends its contacts, even if it is back before the next step.
            if (leaves) {
                uint64_t u = layout.items[i].desc.user;
                std::erase_if(before, [u](const UserPair& p) { return p.first == u || p.second == u; });
            }
        }
        // The reference: every pair with a trigger, tested at this step's poses (taken
        // from the world, which moves nothing here but the bullets and the bubble).
        std::vector<Volume> vol(layout.items.size());
        for (size_t i = 0; i < layout.items.size(); ++i)
            if (ids[i].valid()) vol[i] = placeVolume(layout.items[i].desc, w.transform(ids[i]));
        std::set<UserPair> now;
        for (size_t i = 0; i < layout.items.size(); ++i) {
            if (!ids[i].valid() || !on[i]) continue;
            for (size_t j = i + 1; j < layout.items.size(); ++j) {
                if (!ids[j].valid() || !on[j]) continue;
                if (!layout.items[i].desc.trigger && !layout.items[j].desc.trigger) continue;
                if (overlaps(vol[i], vol[j])) now.insert({layout.items[i].desc.user, layout.items[j].desc.user});
            }
        }
        std::vector<UserPair> want;
        for (const UserPair& p : now)
            if (!before.count(p)) want.push_back(p);
        w.step(0.02f);
        std::vector<UserPair> got = enteredPairs(w);
        EXPECT_EQ(got, want) << "step " << step;
        EXPECT_TRUE(enteredPairs(w, false).empty()) << "no solid pair touches in this layout";
        entries += got.size();
        history.push_back(got);
        before = now;
    }
    EXPECT_GT(entries, 100u) << "the layout should produce plenty of hits";
    return history;
}

TEST(Contacts, FastTriggersHitExactlyWhatTriggerVolumesWould) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        Layout l = randomLayout(seed, 400);
        auto fast = runAgainstReference(l, true, seed);
        auto volumes = runAgainstReference(l, false, seed);
        EXPECT_EQ(fast, volumes);
    }
}

}  // namespace
}  // namespace sky::physics
