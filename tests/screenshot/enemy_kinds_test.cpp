// Every enemy kind in a frame of the real game (offscreen window, software GL),
// placed by the spawn command: each shows in its own colour where it stands, the
// bosses much larger than a cube, and their bullets as warm glowing dots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../support/shipped_game.h"
#include "platform/core/engine.h"
#include "platform/data/game_data.h"
#include "platform/render/camera.h"
#include "platform/render/view_math.h"
#include "image.h"

using namespace sky;
using namespace sky::render;

namespace {

namespace fs = std::filesystem;

struct Image : test::Image {
    // Pixels brighter than `level` in a square of half size r.
    int bright(int x, int y, int r, float level) const {
        int n = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) n += luma(at(x + dx, y + dy)) > level;
        return n;
    }
    // Warm glowing pixels (the enemy bullets' orange) in the whole frame, away
    // from the enemies themselves (circles of `radius` pixels around `bodies`),
    // which wear warm colours too.
    int warm(const std::vector<Vec3>& bodies = {}, float radius = 0) const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool onBody = false;
                for (const Vec3& b : bodies) onBody = onBody || std::hypot(float(x) - b.x, float(y) - b.y) < radius;
                if (onBody) continue;
                Color c = at(x, y);
                n += c.r > 0.75f && c.g > 0.25f && c.g < 0.8f && c.b < 0.45f && c.r > c.b + 0.4f;
            }
        return n;
    }
};

// Shoots the game scene at `when` seconds after the script's spawns.
Image shoot(const std::string& name, const std::string& spawns, double when) {
    fs::path dir = fs::path(SKY_BINARY_DIR) / "screenshots" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ostringstream script;
    script << spawns << when << " screenshot " << (dir / "shot.png").string() << "\n" << when + 0.05 << " quit\n";
    std::ofstream(dir / "script.txt") << script.str();
    std::string cmd = "env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 "
                      "MESA_GLES_VERSION_OVERRIDE=3.0 " SKY_GAME_BINARY " --scene 1 --prefs " + (dir / "prefs.json").string() +
                      " --script " + (dir / "script.txt").string() + " >" + (dir / "out.txt").string() + " 2>&1";
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 0);
    return {test::loadImage((dir / "shot.png").string())};
}


// Every enemy wears a warm colour: the cool ones belong to the player.
enum class Hue { Red, Orange, Magenta, White };

bool looks(Color c, Hue h) {
    switch (h) {
        case Hue::Red: return c.r > c.g + 0.1f && c.r > c.b;
        case Hue::Orange: return c.r > c.g + 0.15f && c.g > c.b + 0.1f;
        case Hue::Magenta: return c.r > c.g + 0.15f && c.b > c.g + 0.1f;
        case Hue::White: return std::min({c.r, c.g, c.b}) > 0.6f;
    }
    return false;
}

// An enemy placed at `spawn` that moves at `velocity` until the frame is taken.
struct Placed {
    const char* kind;
    Vec3 spawn, velocity;
    Hue hue;
    Vec3 at(double t) const { return spawn + velocity * float(t); }
};

std::string spawnLines(const std::vector<Placed>& kinds) {
    std::ostringstream s;
    for (const Placed& p : kinds) s << "0 spawn " << p.kind << " " << p.spawn.x << " " << p.spawn.y << "\n";
    return s.str();
}

}  // namespace

TEST(EnemyKinds, EachShowsInItsColourWhereItStandsAndTheShootersBulletsGlowWarm) {
    const Placed kinds[] = {
        {"enemyShooter", {-4, 14, 0}, {0, -1.2f, 0}, Hue::Orange},
        {"enemyShooterTripleSimple", {0, 14, 0}, {0, -1.2f, 0}, Hue::Red},
        {"enemyShooterCross", {4, 14, 0}, {0, -0.8f, 0}, Hue::Magenta},
        {"enemyShooterSideways", {-3, 8.5f, 0}, {2.5f, 0, 0}, Hue::White},
        {"enemyShrinker", {0, 5, 0}, {0, -1.5f, 0}, Hue::Magenta},
        {"enemy", {-1.8f, 10.5f, 0}, {}, Hue::Red},
    };
    const double when = 1.5;
    std::vector<Placed> all(std::begin(kinds), std::end(kinds));
    all.push_back({"enemyDasher", {3, 24, 0}, {0, -8.5f, 0}, Hue::Magenta});
    Image img = shoot("EnemyKinds", spawnLines(all), when);
    ASSERT_TRUE(img.ok());
    CameraView cam = test::shippedGameCamera();
    Color bg = img.mean(270, 480, 2);
    for (const Placed& p : kinds) {
        SCOPED_TRACE(p.kind);
        Vec3 s = worldToScreen(cam, {img.w, img.h}, p.at(when));
        Color c = img.mean(int(s.x), int(s.y), 5);
        EXPECT_GT(Image::luma(c), Image::luma(bg) + 0.2f);
        EXPECT_TRUE(looks(c, p.hue)) << c.r << " " << c.g << " " << c.b;
    }
    // Told apart without colour too: the shooters carry a gun below their body, where
    // a plain cube shows the background.
    auto belowBody = [&](Vec3 centre) {
        Vec3 s = worldToScreen(cam, {img.w, img.h}, centre + Vec3{0, -0.7f, 0});
        return Image::luma(img.mean(int(s.x), int(s.y), 1));
    };
    for (int i : {0, 1, 2}) EXPECT_GT(belowBody(kinds[i].at(when)), Image::luma(bg) + 0.25f) << kinds[i].kind;
    EXPECT_LT(belowBody(kinds[5].at(when)), Image::luma(bg) + 0.1f) << "the plain cube";
    // The dasher is too fast to pin to a frame: somewhere on its column, in its colour.
    int dasher = 0;
    for (float y = 6; y <= 19; y += 0.25f) {
        Vec3 s = worldToScreen(cam, {img.w, img.h}, {3, y, 0});
        dasher += looks(img.mean(int(s.x), int(s.y), 2), Hue::Magenta) && Image::luma(img.at(int(s.x), int(s.y))) > 0.3f;
    }
    EXPECT_GT(dasher, 2) << "the dasher on its way down";
    std::vector<Vec3> bodies;
    for (const Placed& p : all) bodies.push_back(worldToScreen(cam, {img.w, img.h}, p.at(when)));
    EXPECT_GT(img.warm(bodies, 40), 40) << "enemy bullets: small warm glowing shapes";
}

TEST(EnemyKinds, TheBossesStandLargeInTheUpperHalfAmidTheirFire) {
    // As their waves bring them in at the top; each has braked to a halt by 7 s.
    const Placed bosses[] = {
        {"enemyShooterTriple", {-4.2f, 20.5f, 0}, {}, Hue::Orange},
        {"enemyTwister", {0, 20.5f, 0}, {}, Hue::Red},
        {"enemyTwister2", {4.2f, 20.5f, 0}, {}, Hue::Magenta},
    };
    Image img = shoot("EnemyBosses", spawnLines({std::begin(bosses), std::end(bosses)}), 7.5);
    ASSERT_TRUE(img.ok());
    CameraView cam = test::shippedGameCamera();
    // Halted 1.5 x 2.2^2 = 7.26 units below the spawn line.
    const float haltY = 20.5f - 7.26f;
    Vec3 cube = worldToScreen(cam, {img.w, img.h}, {0, 0, 0});
    Vec3 cubeEdge = worldToScreen(cam, {img.w, img.h}, {0.45f, 0, 0});
    int cubeHalfPx = int(cubeEdge.x - cube.x);
    for (const Placed& b : bosses) {
        SCOPED_TRACE(b.kind);
        Vec3 s = worldToScreen(cam, {img.w, img.h}, {b.spawn.x, haltY, 0});
        EXPECT_GT(s.y, img.h / 2) << "in the upper half";
        // Bright over an area far wider than a plain cube's.
        EXPECT_GT(img.bright(int(s.x), int(s.y), 3 * cubeHalfPx, 0.35f), 4 * (2 * cubeHalfPx) * (2 * cubeHalfPx));
    }
    std::vector<Vec3> bodies;
    for (const Placed& b : bosses) bodies.push_back(worldToScreen(cam, {img.w, img.h}, {b.spawn.x, haltY, 0}));
    EXPECT_GT(img.warm(bodies, 4.f * float(cubeHalfPx)), 150) << "their bullets";
}
