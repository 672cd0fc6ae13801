#include <gtest/gtest.h>

#include "platform/render/sprites.h"

namespace sky::render {
namespace {

// The cells the UI draws from must be the atlas's own cells: spriteUv works out
// the atlas's size without waiting for the bake, so the two must agree.
TEST(SpriteAtlas, CellsOfEveryIconLieExactlyOnTheBakedAtlas) {
    prepareSpriteAtlas();
    const SpriteAtlas a = takeSpriteAtlas();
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

// Each renderer takes an atlas of its own and none is kept: the worker's goes to
// the first, and every later one is baked anew, which must give the same icons.
TEST(SpriteAtlas, EveryTakeHasTheSameIcons) {
    prepareSpriteAtlas();
    const SpriteAtlas first = takeSpriteAtlas();
    const SpriteAtlas again = takeSpriteAtlas();
    ASSERT_EQ(again.pixels.size(), first.pixels.size());
    EXPECT_TRUE(again.pixels == first.pixels);
    EXPECT_EQ(again.width, first.width);
    EXPECT_EQ(again.height, first.height);
    // Really drawn: the full circle's centre is inside its outline, its cell's corner outside.
    const int i = spriteIndex("circle");
    ASSERT_GE(i, 0);
    const int x0 = (i % again.columns) * again.cell, y0 = (i / again.columns) * again.cell;
    auto at = [&](int x, int y) { return again.pixels[size_t(y0 + y) * size_t(again.width) + size_t(x0 + x)]; };
    EXPECT_EQ(at(again.cell / 2, again.cell / 2), 255);
    EXPECT_EQ(at(0, 0), 0);
}

}  // namespace
}  // namespace sky::render
