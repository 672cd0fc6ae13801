#include <gtest/gtest.h>

#include "platform/render/sprites.h"

namespace sky::render {
namespace {

// The cells the UI draws from must be the atlas's own cells: spriteUv works out
// the atlas's size without waiting for the bake, so the two must agree.
TEST(SpriteAtlas, CellsOfEveryIconLieExactlyOnTheBakedAtlas) {
    prepareSpriteAtlas();
    const SpriteAtlas& a = spriteAtlas();
    ASSERT_GT(a.width, 0);
    ASSERT_EQ(a.pixels.size(), size_t(a.width) * size_t(a.height));
    const int n = int(spriteNames().size());
    for (int i = 0; i < n; ++i) {
        float u0, v0, u1, v1;
        spriteUv(i, u0, v0, u1, v1);
        EXPECT_FLOAT_EQ(u0 * float(a.width), float((i % a.columns) * a.cell)) << spriteNames()[size_t(i)];
        EXPECT_FLOAT_EQ(v0 * float(a.height), float((i / a.columns) * a.cell)) << spriteNames()[size_t(i)];
        EXPECT_FLOAT_EQ((u1 - u0) * float(a.width), float(a.cell));
        EXPECT_FLOAT_EQ((v1 - v0) * float(a.height), float(a.cell));
    }
    float u0, v0, u1, v1;
    spriteUv(n - 1, u0, v0, u1, v1);
    EXPECT_LE(v1, 1.f);
    EXPECT_GT(v1, 1.f - float(a.cell) / float(a.height) - 1e-6f);
}

}  // namespace
}  // namespace sky::render
