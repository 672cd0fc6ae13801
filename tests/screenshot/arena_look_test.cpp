// How the shaft, the deaths and the colour roles read in frames of the real game
// (offscreen window, software GL): cubes at the edges of the play band stand over
// the floor with the walls beyond them, the ship dies in a visible burst of its own
// cool colours, an enemy's shield is a warm faceted shell that no one takes for the
// ship's smooth cool bubble, and gold cubes stand out over every colour the
// background cycle reaches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
using test::Image;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A copy of the game's data with some texts replaced (each must be found).
struct DataCopy {
    fs::path dir;
    explicit DataCopy(const fs::path& d) : dir(d) {
        fs::copy(data::defaultDataDir(), dir, fs::copy_options::recursive);
    }
    void patch(const std::string& file, const std::string& from, const std::string& to) {
        std::string text = slurp(dir / file);
        auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << ": " << from;
        text.replace(at, from.size(), to);
        std::ofstream(dir / file, std::ios::binary) << text;
    }
};

fs::path workDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path d = fs::path(SKY_BINARY_DIR) / "screenshots" / (std::string("Look") + info->name());
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Runs the game scene in an offscreen window on `data` with `script`; the trace
// goes to dir/trace.jsonl.
void run(const fs::path& dir, const fs::path& data, const std::string& script) {
    std::ofstream(dir / "script.txt") << script;
    std::string cmd = "env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 "
                      "MESA_GLES_VERSION_OVERRIDE=3.0 " SKY_GAME_BINARY " --scene 1 --data " + data.string() +
                      " --prefs " + (dir / "prefs.json").string() + " --script " + (dir / "script.txt").string() +
                      " --trace " + (dir / "trace.jsonl").string() + " >" + (dir / "out.txt").string() + " 2>&1";
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 0) << slurp(dir / "out.txt");
}


float distance(Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Relative luminance of a screen colour, as greyscale shows it.
float luminance(Color c) {
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float contrast(Color a, Color b) {
    float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// How far apart two screen colours look in colour (CIE L*a*b*, delta E 1976).
float colourDifference(Color a, Color b) {
    auto lab = [](Color c) {
        auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
        float r = lin(c.r), g = lin(c.g), bl = lin(c.b);
        float x = (0.4124f * r + 0.3576f * g + 0.1805f * bl) / 0.9505f;
        float y = 0.2126f * r + 0.7152f * g + 0.0722f * bl;
        float z = (0.0193f * r + 0.1192f * g + 0.9505f * bl) / 1.089f;
        auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.f / 116; };
        return Vec3{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
    };
    return (lab(a) - lab(b)).length();
}

constexpr float kCubeHalf = 0.45f;  // the plain and gold cubes' half size

}  // namespace

TEST(Look, CubesAtTheEdgesOfThePlayBandStandOverTheFloorWithTheWallsBeyond) {
    // At the ship's band and at the spawn line, on both sides. Spawned cubes stand
    // where they are put until a wave gives them a speed.
    fs::path dir = workDir();
    // The ship's lowest row, and the top of the field where the cubes come in.
    const float ys[] = {-2.5f, 18.5f};
    std::ostringstream script;
    for (float y : ys)
        for (float x : {-6.f, 6.f}) script << "0.2 spawn enemy " << x << " " << y << "\n";
    script << "1 screenshot " << (dir / "shot.png").string() << "\n1.05 quit\n";
    run(dir, data::defaultDataDir(), script.str());
    Image img = test::loadImage((dir / "shot.png").string());
    ASSERT_TRUE(img.ok());
    CameraView cam = test::shippedGameCamera();
    ScreenSize screen{img.w, img.h};
    for (float y : ys) {
        for (float side : {-1.f, 1.f}) {
            SCOPED_TRACE(std::to_string(side * 6) + ", " + std::to_string(y));
            Vec3 centre = worldToScreen(cam, screen, {side * 6, y, 0});
            // The cube's face nearest the camera reaches farthest out on the screen.
            Vec3 rim = worldToScreen(cam, screen, {side * (6 + kCubeHalf), y, -kCubeHalf});
            ASSERT_GT(rim.x, 4);
            ASSERT_LT(rim.x, float(img.w - 4)) << "the whole band is on the screen";
            // The floor: the background shown on the cube's inner side, as far in
            // as the spot below is out (the vignette darkens toward the edges).
            Color floor = img.mean(int(2 * centre.x - rim.x - side * 5), int(centre.y), 1);
            Color cube = img.mean(int(centre.x), int(centre.y), 3);
            EXPECT_GT(distance(cube, floor), 0.25f) << "the cube stands out of the floor";
            // Just beyond the cube: still floor, not the face of a wall.
            Color beyond = img.mean(int(rim.x + side * 5), int(centre.y), 1);
            EXPECT_LT(distance(beyond, floor), 0.12f)
                << "beyond the cube " << beyond.r << " " << beyond.g << " " << beyond.b << " floor " << floor.r << " "
                << floor.g << " " << floor.b;
            // The wall, in the outermost columns.
            Color wall = img.mean(side < 0 ? 5 : img.w - 6, int(centre.y), 3);
            EXPECT_GT(distance(wall, floor), 0.15f) << "a wall at the screen's edge";
        }
    }
}

TEST(Look, TheShipDiesInABurstOfItsOwnCoolColours) {
    // One life, and a cube put on the ship: the ship dies at once.
    fs::path dir = workDir();
    DataCopy data(dir / "data");
    data.patch("templates/player.json", "\"livesAtStart\": 3", "\"livesAtStart\": 1");
    // The window runs at the machine's pace, so the hit lands a frame or a few
    // after the spawn: the flash is looked for in three frames over its 0.4 s.
    // Videos always load here: a failed load, reported while the game is over,
    // brings its panel up over the burst, and the window's ads run on real time.
    std::ostringstream script;
    script << "0 ads fill on\n0.2 screenshot " << (dir / "before.png").string() << "\n0.3 spawn enemy 0 -3\n";
    for (int i = 0; i < 3; ++i) script << 0.48 + 0.08 * i << " screenshot " << (dir / ("flash" + std::to_string(i) + ".png")).string() << "\n";
    script << "1.2 screenshot " << (dir / "pieces.png").string() << "\n1.25 quit\n";
    run(dir, data.dir, script.str());
    std::string trace = slurp(dir / "trace.jsonl");
    ASSERT_NE(trace.find("\"name\":\"playerDead\""), std::string::npos) << "the ship died";
    Image before = test::loadImage((dir / "before.png").string());
    Image pieces = test::loadImage((dir / "pieces.png").string());
    ASSERT_TRUE(before.ok() && pieces.ok());
    CameraView cam = test::shippedGameCamera();
    ScreenSize screen{before.w, before.h};
    Vec3 ship = worldToScreen(cam, screen, {0, -3, 0});
    const float unitPx = worldToScreen(cam, screen, {1, -3, 0}).x - ship.x;
    // Cool and bright: blue over red, well above the floor
    // (the flash burns nearly white at its heart, still tinted toward the blue)
    auto coolBright = [](Color c) { return c.b > c.r + 0.03f && c.g > c.r && Image::luma(c) > 0.45f; };
    // Pixels in a ring around the ship, from r0 to r1 world units.
    auto countRing = [&](const Image& img, float r0, float r1, auto&& pred) {
        int n = 0;
        for (int y = int(ship.y - r1 * unitPx); y <= int(ship.y + r1 * unitPx); ++y)
            for (int x = int(ship.x - r1 * unitPx); x <= int(ship.x + r1 * unitPx); ++x) {
                float d = std::hypot(float(x) - ship.x, float(y) - ship.y) / unitPx;
                if (d >= r0 && d <= r1 && pred(img.at(x, y))) ++n;
            }
        return n;
    };
    // The flash: a bright cool disc well wider than the ship, right after the hit.
    int flashDisc = 0;
    for (int i = 0; i < 3; ++i) {
        Image flash = test::loadImage((dir / ("flash" + std::to_string(i) + ".png")).string());
        ASSERT_TRUE(flash.ok()) << i;
        flashDisc = std::max(flashDisc, countRing(flash, 0.9f, 1.6f, coolBright));
    }
    EXPECT_GT(flashDisc, int(2 * unitPx * unitPx)) << "a flash around the ship";
    EXPECT_LT(countRing(before, 0.9f, 1.6f, coolBright), flashDisc / 10) << "nothing like it before";
    // Later: cool pieces flung out, far from where the ship was.
    EXPECT_GT(countRing(pieces, 1.2f, 6.f, [](Color c) { return c.b > c.r + 0.1f && Image::luma(c) > 0.35f; }), 12)
        << "the ship's pieces on their way out";
}

TEST(Look, AShieldedCubeIsAWarmFacetedShellAndTheShipsBubbleASmoothCoolOne) {
    // The ship with its bubble up (as a power-up leaves it), beside shielded cubes.
    fs::path dir = workDir();
    DataCopy data(dir / "data");
    data.patch("templates/player.json", "{\"name\": \"ShieldBubble\", \"active\": false,",
               "{\"name\": \"ShieldBubble\", \"active\": true,");
    const Vec3 cubes[] = {{-3, 4, 0}, {3, 4, 0}};
    std::ostringstream script;
    for (Vec3 c : cubes) script << "0.2 spawn enemy " << c.x << " " << c.y << " shielded\n";
    script << "1 screenshot " << (dir / "shot.png").string() << "\n1.05 quit\n";
    run(dir, data.dir, script.str());
    Image img = test::loadImage((dir / "shot.png").string());
    ASSERT_TRUE(img.ok());
    CameraView cam = test::shippedGameCamera();
    ScreenSize screen{img.w, img.h};

    // The part of a shell between what it holds and its outline: its mean colour
    // and how much its brightness varies there (facet borders against a smooth skin).
    struct Shell { Color mean; float spread; };
    auto shell = [&](Vec3 centre, float r0, float r1) {
        Vec3 c = worldToScreen(cam, screen, centre);
        const float unitPx = worldToScreen(cam, screen, centre + Vec3{1, 0, 0}).x - c.x;
        Color sum{0, 0, 0, 1};
        std::vector<float> lumas;
        for (int y = int(c.y - r1 * unitPx); y <= int(c.y + r1 * unitPx); ++y)
            for (int x = int(c.x - r1 * unitPx); x <= int(c.x + r1 * unitPx); ++x) {
                float d = std::hypot(float(x) - c.x, float(y) - c.y) / unitPx;
                if (d < r0 || d > r1) continue;
                Color p = img.at(x, y);
                sum.r += p.r, sum.g += p.g, sum.b += p.b;
                lumas.push_back(Image::luma(p));
            }
        float n = float(std::max<size_t>(1, lumas.size())), mean = 0, var = 0;
        for (float l : lumas) mean += l / n;
        for (float l : lumas) var += (l - mean) * (l - mean) / n;
        return Shell{{sum.r / n, sum.g / n, sum.b / n, 1}, std::sqrt(var)};
    };
    Shell bubble = shell({0, -3, 0}, 0.6f, 0.95f);
    EXPECT_GT(bubble.mean.b, bubble.mean.r + 0.15f) << "the bubble is cool";
    for (Vec3 c : cubes) {
        SCOPED_TRACE(c.x);
        Shell s = shell(c, 0.72f, 0.92f);
        EXPECT_GT(s.mean.r, s.mean.b + 0.15f) << "the shield is warm";
        EXPECT_GT(s.mean.r, s.mean.g) << "and not the gold of a gold cube's yellow";
        EXPECT_GT(s.spread, 2 * bubble.spread) << "facets and their borders, where the bubble is smooth";
    }
}

TEST(Look, GoldCubesKeepTheirContrastOverEveryColourOfTheBackgroundCycle) {
    // The cycle sped up so that its hue turns once in a few seconds, frames taken
    // along the turn; the value and saturation limits are the game's own. Measured
    // in greyscale (relative luminance): the gold cube's face against the floor
    // beside it.
    fs::path dir = workDir();
    DataCopy data(dir / "data");
    data.patch("scenes/endless.json", "\"camColorSpeed\": 0.011", "\"camColorSpeed\": 0.2");
    const Vec3 gold{-3, 6, 0};
    std::ostringstream script;
    script << "0.1 spawn enemyGold " << gold.x << " " << gold.y << "\n";
    const int shots = 20;
    // From 1 s (the saturation at its limit) through a whole turn of the hue (5 s).
    for (int i = 0; i < shots; ++i) script << 1 + 5.0 * i / shots << " screenshot " << (dir / ("c" + std::to_string(i) + ".png")).string() << "\n";
    script << "6.1 quit\n";
    run(dir, data.dir, script.str());
    CameraView cam = test::shippedGameCamera();
    float worst = 1e9f, worstColour = 1e9f;
    for (int i = 0; i < shots; ++i) {
        Image img = test::loadImage((dir / ("c" + std::to_string(i) + ".png")).string());
        ASSERT_TRUE(img.ok()) << i;
        ScreenSize screen{img.w, img.h};
        Vec3 c = worldToScreen(cam, screen, gold);
        const float halfPx = worldToScreen(cam, screen, gold + Vec3{kCubeHalf, 0, 0}).x - c.x;
        Color face = img.mean(int(c.x), int(c.y), int(halfPx * 0.5f));
        Color floor = img.mean(int(c.x + 3 * halfPx), int(c.y), 3);
        float k = contrast(face, floor);
        worst = std::min(worst, k);
        worstColour = std::min(worstColour, colourDifference(face, floor));
        EXPECT_GT(colourDifference(face, floor), 50.f) << "frame " << i;
        EXPECT_GT(k, 3.f) << "frame " << i << ": face " << face.r << " " << face.g << " " << face.b << ", floor "
                          << floor.r << " " << floor.g << " " << floor.b;
    }
    std::printf("gold cube against the background over %d frames: worst greyscale contrast %.2f:1, worst colour "
                "difference %.1f (delta E)\n", shots, worst, worstColour);
}
