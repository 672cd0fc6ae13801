#include <gtest/gtest.h>

#include <set>

#include "projectiles/level_scroll.h"

using namespace sky;

namespace {

struct Scroll : ::testing::Test {
    Engine e;
    LevelScroll* scroll = nullptr;

    void SetUp() override {
        for (const char* name : {"segA", "segB"}) {
            auto* proto = e.createPrototype(name);
            proto->tag = name;
            e.addTemplate({proto->ref(), name});
        }
        scroll = e.create("Walls")->addComponent<LevelScroll>();
        scroll->wallSegmentTemplates = {e.findTemplate("segA"), e.findTemplate("segB")};
    }
    // Physics ticks only: 0.02 s frames run exactly one each.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) e.frame(Engine::kFixedStep);
    }
    std::vector<GameObject*> segments() const {
        std::vector<GameObject*> out;
        for (auto& r : scroll->walls) out.push_back(r.get());
        return out;
    }
};

}  // namespace

TEST_F(Scroll, StartBuildsTwoMirroredPairsThreeDeep) {
    scroll->startingPosition = {8, -4, 2};  // top pair at 22: nothing added yet
    ticks(1);
    auto segs = segments();
    ASSERT_EQ(segs.size(), 12u);
    // Wall by wall: right, left at -10, then right, left 26 higher; each 0, 6, 12 deep.
    const float xs[] = {8, -8, 8, -8}, ys[] = {-4, -4, 22, 22};
    for (size_t w = 0; w < 4; ++w)
        for (size_t i = 0; i < 3; ++i) {
            GameObject* s = segs[w * 3 + i];
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->parent(), scroll->gameObject());
            EXPECT_FLOAT_EQ(s->position().x, xs[w]);
            EXPECT_FLOAT_EQ(s->position().y, ys[w]);
            EXPECT_FLOAT_EQ(s->position().z, 2.f + 6.f * float(i));
            // The left wall is turned half a turn about its vertical axis.
            Vec3 right = s->rotation().rotate({1, 0, 0});
            EXPECT_NEAR(right.x, xs[w] < 0 ? -1.f : 1.f, 1e-5f);
        }
    EXPECT_FLOAT_EQ(scroll->startingPosition.y, 22.f);  // the field keeps the raised value
    EXPECT_EQ(scroll->recentWall, scroll->walls.back());
}

TEST_F(Scroll, StandingStillAddsNothingWhileTheTopIsHighEnough) {
    scroll->startingPosition = {8, -5, 0};  // top pair at 21: not below 21
    ticks(200);
    EXPECT_EQ(scroll->walls.size(), 12u);
}

TEST_F(Scroll, LowTopAddsAPairInTheFirstTickRelativeToTheNewest) {
    scroll->startingPosition = {8, -6, 0};  // top pair at 20
    ticks(1);
    ASSERT_EQ(scroll->walls.size(), 18u);
    auto segs = segments();
    // The newest segment was the left one at 20; the new pair starts there, 26 up.
    EXPECT_FLOAT_EQ(segs[12]->position().x, -8.f);
    EXPECT_FLOAT_EQ(segs[12]->position().y, 46.f);
    EXPECT_FLOAT_EQ(segs[15]->position().x, 8.f);
    EXPECT_FLOAT_EQ(segs[15]->position().y, 46.f);
}

TEST_F(Scroll, CentredWallsAreNotTurned) {
    scroll->startingPosition = {0, 0, 0};
    ticks(1);
    for (GameObject* s : segments()) EXPECT_EQ(s->rotation(), Quat::identity());
}

TEST_F(Scroll, SegmentsGoInTheTickTheyDropBelowTheBottomAndPairsStayEvenlySpaced) {
    scroll->startingPosition = {8, -10, 0};
    scroll->scrollSpeed = 50;  // one unit a tick
    ticks(1);
    size_t maxLive = 0;
    for (int t = 0; t < 600; ++t) {
        ticks(1);
        maxLive = std::max(maxLive, scroll->walls.size());
        std::set<float> heights;
        for (GameObject* s : segments()) {
            ASSERT_NE(s, nullptr);
            // Removed in the very tick it fell below -60: none is left down there.
            EXPECT_GE(s->position().y, LevelScroll::minY);
            heights.insert(s->position().y);
        }
        // Pairs stay exactly 26 apart however long the shaft runs.
        for (auto it = heights.begin(); std::next(it) != heights.end(); ++it)
            EXPECT_NEAR(*std::next(it) - *it, LevelScroll::wallDistance, 1e-3f);
        EXPECT_LT(*heights.rbegin(), LevelScroll::spawnY + LevelScroll::wallDistance);
    }
    EXPECT_LE(maxLive, 30u);
    EXPECT_EQ(e.liveObjectCount(), scroll->walls.size() + 1);  // nothing left behind
}

TEST_F(Scroll, TemplatesArePickedEvenly) {
    std::ostringstream trace;
    e.trace().setSink(&trace);
    scroll->startingPosition = {8, -10, 0};
    scroll->scrollSpeed = 200;  // a new pair every 6.5 ticks
    ticks(3000);
    // Every segment ever made shows in the trace as a spawn of its template.
    std::istringstream lines(trace.str());
    int a = 0, b = 0;
    for (std::string l; std::getline(lines, l);) {
        if (l.find("\"ev\":\"spawn\"") == std::string::npos) continue;
        a += l.find("\"name\":\"segA\"") != std::string::npos;
        b += l.find("\"name\":\"segB\"") != std::string::npos;
    }
    ASSERT_GT(a + b, 2000);
    EXPECT_NEAR(double(a) / (a + b), 0.5, 0.04);
}
