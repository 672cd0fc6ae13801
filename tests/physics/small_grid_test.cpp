// The grid that pairs up bodiless fast triggers must find every overlapping pair of
// bounds, however the boxes are spread: evenly, in columns (a stream of bullets from a
// ship that stands still), or with stragglers far away.
#include "platform/physics/small_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace sky::physics {
namespace {

std::vector<std::pair<uint32_t, uint32_t>> bruteForce(const std::vector<Aabb>& b) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = 0; i < b.size(); ++i)
        for (uint32_t j = i + 1; j < b.size(); ++j)
            if (b[i].min.x <= b[j].max.x && b[j].min.x <= b[i].max.x && b[i].min.y <= b[j].max.y &&
                b[j].min.y <= b[i].max.y && b[i].min.z <= b[j].max.z && b[j].min.z <= b[i].max.z)
                out.emplace_back(i, j);
    return out;
}

TEST(SmallGrid, FindsExactlyTheOverlappingPairs) {
    struct Layout {
        const char* name;
        int stragglers;  // boxes thrown far away, which makes the grid hashed
        bool columns;
        float depth;     // spread in z, which the grid does not cut
    };
    for (Layout l : {Layout{"even", 0, false, 0.1f}, Layout{"columns", 0, true, 0.1f},
                     Layout{"stragglers", 5, false, 0.1f}, Layout{"deep", 0, false, 3.f},
                     Layout{"columns and stragglers", 3, true, 0.1f}}) {
        SCOPED_TRACE(l.name);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(0, 1);
        std::vector<Aabb> boxes;
        for (int i = 0; i < 1500; ++i) {
            float x = l.columns ? float(int(u(rng) * 8)) * 1.5f - 6 + 0.01f * u(rng) : 12 * u(rng) - 6;
            Vec3 c{x, 20 * u(rng) - 5, l.depth * (u(rng) - 0.5f)};
            Vec3 h{0.02f + 0.1f * u(rng), 0.02f + 0.2f * u(rng), 0.05f};
            boxes.push_back({c - h, c + h});
        }
        for (int i = 0; i < l.stragglers; ++i) {
            Vec3 c{1e6f * (u(rng) - 0.5f), 1e7f * u(rng), 0};
            boxes.push_back({c - Vec3{0.1f, 0.1f, 0.1f}, c + Vec3{0.1f, 0.1f, 0.1f}});
            boxes.push_back({c, c + Vec3{0.1f, 0.1f, 0.1f}});  // a pair out there, too
        }
        SmallGrid grid;
        std::vector<std::pair<uint32_t, uint32_t>> got;
        grid.pairs(boxes, got);
        std::sort(got.begin(), got.end());
        auto want = bruteForce(boxes);
        EXPECT_EQ(got, want);
        EXPECT_GT(want.size(), 20u);
        // A second call with the same boxes reuses the grid's storage and agrees.
        std::vector<std::pair<uint32_t, uint32_t>> again;
        grid.pairs(boxes, again);
        std::sort(again.begin(), again.end());
        EXPECT_EQ(again, want);
    }
}

}  // namespace
}  // namespace sky::physics
