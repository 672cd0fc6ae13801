// The real skyshaft binary in a window (offscreen, software GL), driven by a
// script: what it shows at given times, checked the way a person would look at it,
// with tolerances rather than golden images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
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

Image load(const std::string& path) { return test::loadImage(path); }

fs::path workDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path d = fs::path(SKY_BINARY_DIR) / "screenshots" / info->name();
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the game in an offscreen window; returns the exit status, output in `out`.
int runWindowed(const fs::path& dir, const std::string& args, std::string* out = nullptr,
                const std::string& env = "SDL_VIDEODRIVER=offscreen") {
    std::string cmd = "env " + env +
                      " SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 MESA_GLES_VERSION_OVERRIDE=3.0 " +
                      SKY_GAME_BINARY + (args.find("--scene") == std::string::npos ? " --scene 1" : "") + " --prefs " + (dir / "prefs.json").string() + " " + args + " >" +
                      (dir / "out.txt").string() + " 2>&1";
    int rc = std::system(cmd.c_str());
    if (out) *out = slurp(dir / "out.txt");
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A small game data folder: a camera like the game's, the ship, three neon
// cubes and a column of bullets above the ship.
constexpr Vec3 kCam{0, 0, -20};
constexpr Vec3 kShip{0, -2.5f, 0};
struct Cube { Vec3 pos; Color color; };
const Cube kCubes[] = {{{-1.8f, 3.f, 0}, {1, 0.15f, 0.3f, 1}}, {{0, 3.5f, 0}, {0.2f, 1, 0.3f, 1}},
                       {{1.8f, 3.f, 0}, {0.2f, 0.4f, 1, 1}}};

std::string vec(Vec3 v) {
    std::ostringstream s;
    s << "[" << v.x << ", " << v.y << ", " << v.z << "]";
    return s.str();
}
std::string col(Color c) {
    std::ostringstream s;
    s << "[" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << "]";
    return s.str();
}

void writeScene(const fs::path& data, bool post) {
    write(data / "game.json", R"({"version": 1, "scenes": ["scenes/empty.json", "scenes/field.json"]})");
    write(data / "scenes/empty.json", R"({"version": 1, "objects": []})");
    std::ostringstream s;
    s << R"({"version": 1, "objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": )" << vec(kCam) << R"(,
       "components": [{"type": "Camera", "backgroundColor": [0.03, 0.03, 0.08], "fieldOfView": 30})"
      << (post ? R"(, {"type": "PostProcessing"})" : "") << R"(]},
      {"name": "Ship", "position": )" << vec(kShip) << R"(, "scale": [0.9, 0.9, 0.9],
       "components": [{"type": "MeshRenderer", "mesh": "ship", "material": {"color": [0.6, 0.9, 1.0], "glow": 0.3}}]})";
    for (const Cube& c : kCubes) {
        s << R"(,
      {"name": "Cube", "position": )" << vec(c.pos) << R"(, "rotation": [20, 30, 10], "scale": [0.7, 0.7, 0.7],
       "components": [{"type": "MeshRenderer", "mesh": "cube", "material": {"color": )" << col(c.color)
          << R"(, "glow": 0.9}}]})";
    }
    for (int i = 0; i < 6; ++i) {
        s << R"(,
      {"name": "Bullet", "position": )" << vec(kShip + Vec3{0, 1.2f + float(i) * 0.5f, 0}) << R"(, "scale": [0.15, 0.28, 0.15],
       "components": [{"type": "MeshRenderer", "mesh": "sphere", "material": {"color": [1, 0.95, 0.5], "lit": false, "glow": 1}}]})";
    }
    s << "\n    ]}\n";
    write(data / "scenes/field.json", s.str());
}

CameraView sceneCamera() {
    CameraView v;
    v.position = kCam;
    v.fovY = 30;
    return v;
}

class GameWindow : public ::testing::Test {
protected:
    void SetUp() override { dir_ = workDir(); }
    // Runs the small scene with post-processing on or off and returns the shot.
    Image shoot(bool post) {
        fs::path dir = dir_ / (post ? "post" : "flat");
        writeScene(dir / "data", post);
        write(dir / "script.txt", "0.3 screenshot " + (dir / "shot.png").string() + "\n0.35 quit\n");
        std::string out;
        EXPECT_EQ(runWindowed(dir, "--data " + (dir / "data").string() + " --script " + (dir / "script.txt").string(), &out), 0)
            << out;
        Image img = load((dir / "shot.png").string());
        EXPECT_TRUE(img.ok()) << "no screenshot written; output:\n" << out;
        return img;
    }
    fs::path dir_;
};

TEST_F(GameWindow, ShowsTheShipBulletsAndCubesWhereTheSceneHasThem) {
    Image img = shoot(true);
    ASSERT_TRUE(img.ok());
    EXPECT_EQ(img.w, 540);
    EXPECT_EQ(img.h, 960);
    ScreenSize screen{img.w, img.h};
    Color bg = img.mean(10, 480, 3);

    Vec3 ship = worldToScreen(sceneCamera(), screen, kShip);
    Color s = img.mean(int(ship.x), int(ship.y), 3);
    EXPECT_GT(s.b, bg.b + 0.3f) << "the ship (light blue) at its place";
    EXPECT_GT(s.b, s.r);
    // Its nose points up the screen: bright just above the centre, dark as far below.
    EXPECT_GT(img.luma(int(ship.x), int(ship.y) + 12), img.luma(int(ship.x), int(ship.y) - 40));

    for (const Cube& c : kCubes) {
        Vec3 p = worldToScreen(sceneCamera(), screen, c.pos);
        Color m = img.mean(int(p.x), int(p.y), 10);
        SCOPED_TRACE(vec(c.pos));
        // The cube's own colour dominates where it stands.
        float want = std::max({c.color.r, c.color.g, c.color.b});
        if (c.color.r == want) {
            EXPECT_GT(m.r, std::max(m.g, m.b));
        } else if (c.color.g == want) {
            EXPECT_GT(m.g, std::max(m.r, m.b));
        } else {
            EXPECT_GT(m.b, std::max(m.r, m.g) - 0.05f);
        }
        EXPECT_GT(m.r + m.g + m.b, bg.r + bg.g + bg.b + 0.3f);
    }

    // Bullets above the ship: bright warm dots on the column above it, dark beside.
    for (int i = 0; i < 6; ++i) {
        Vec3 b = worldToScreen(sceneCamera(), screen, kShip + Vec3{0, 1.2f + float(i) * 0.5f, 0});
        Color m = img.at(int(b.x), int(b.y));
        EXPECT_GT(m.r, 0.8f) << "bullet " << i;
        EXPECT_GT(m.g, 0.7f) << "bullet " << i;
    }
    Vec3 beside = worldToScreen(sceneCamera(), screen, kShip + Vec3{1.2f, 1.8f, 0});
    EXPECT_LT(img.luma(int(beside.x), int(beside.y)), 0.3f);
}

TEST_F(GameWindow, PostProcessingMakesTheNeonGlow) {
    Image post = shoot(true), flat = shoot(false);
    ASSERT_TRUE(post.ok() && flat.ok());
    ScreenSize screen{post.w, post.h};
    // Around each cube, just outside it, the bloom lights up the dark background
    // in the cube's colour (the vignette darkens this spot by less than a tenth).
    for (const Cube& c : kCubes) {
        Vec3 p = worldToScreen(sceneCamera(), screen, c.pos + Vec3{0.7f, 0, 0});
        Color a = post.mean(int(p.x), int(p.y), 2), b = flat.mean(int(p.x), int(p.y), 2);
        float glowGain = (a.r + a.g + a.b) / (b.r + b.g + b.b);
        EXPECT_GT(glowGain, 1.5f) << vec(c.pos);
        float tint = c.color.r * (a.r - b.r) + c.color.g * (a.g - b.g) + c.color.b * (a.b - b.b);
        EXPECT_GT(tint, 0.03f) << "the halo takes the cube's colour " << vec(c.pos);
    }
    // Bullets glow too: a soft halo beside each, faint enough that two thousand
    // of them do not fog the screen.
    Vec3 nearBullet = worldToScreen(sceneCamera(), screen, kShip + Vec3{0.25f, 1.2f, 0});
    EXPECT_GT(post.luma(int(nearBullet.x), int(nearBullet.y)), flat.luma(int(nearBullet.x), int(nearBullet.y)) + 0.035f);
    // The vignette darkens the corners.
    Color centre = flat.mean(270, 480, 2);
    EXPECT_LT(post.mean(6, 6, 4).b, flat.mean(6, 6, 4).b - 0.01f);
    EXPECT_NEAR(flat.mean(6, 6, 4).b, centre.b, 0.02f) << "without post-processing the background is even";
}

TEST_F(GameWindow, TheGameSceneBackgroundCyclesInColour) {
    // The game's own data: its game manager turns the camera's background hue.
    fs::path dir = dir_;
    write(dir / "script.txt", "0.2 screenshot " + (dir / "a.png").string() + "\n4 screenshot " +
                                  (dir / "b.png").string() + "\n4.05 quit\n");
    std::string out;
    ASSERT_EQ(runWindowed(dir, "--script " + (dir / "script.txt").string(), &out), 0) << out;
    Image a = load((dir / "a.png").string()), b = load((dir / "b.png").string());
    ASSERT_TRUE(a.ok() && b.ok()) << out;
    // A spot of open field, clear of the HUD's top band.
    Color ca = a.mean(100, 600, 4), cb = b.mean(100, 600, 4);
    EXPECT_GT(std::abs(ca.r - cb.r) + std::abs(ca.g - cb.g) + std::abs(ca.b - cb.b), 0.03f)
        << "(" << ca.r << "," << ca.g << "," << ca.b << ") then (" << cb.r << "," << cb.g << "," << cb.b << ")";
}

TEST_F(GameWindow, EveryScreenshotAskedForIsWrittenAlsoTwoInOneFrame) {
    fs::path dir = dir_;
    write(dir / "script.txt", "0.2 screenshot " + (dir / "a.png").string() + "\n0.2 screenshot " +
                                  (dir / "b.png").string() + " window\n0.3 screenshot " + (dir / "c.png").string() +
                                  "\n0.35 quit\n");
    std::string out;
    ASSERT_EQ(runWindowed(dir, "--script " + (dir / "script.txt").string(), &out), 0) << out;
    for (const char* name : {"a.png", "b.png", "c.png"}) EXPECT_TRUE(load((dir / name).string()).ok()) << name << "\n" << out;
}

// Without a window manager nobody resizes the window to the screen: the game's
// own window must already be the screen's size.
TEST_F(GameWindow, FullscreenFillsTheScreenWithoutAWindowManager) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run here";
    fs::path dir = dir_;
    write(dir / "script.txt", "0.3 screenshot " + (dir / "whole.png").string() + " window\n0.35 quit\n");
    std::string out;
    ASSERT_EQ(runWindowed(dir, "--fullscreen --script " + (dir / "script.txt").string(), &out,
                          "-u SDL_VIDEODRIVER xvfb-run -a -s '-screen 0 1000x700x24' env"),
              0)
        << out;
    Image img = load((dir / "whole.png").string());
    ASSERT_TRUE(img.ok()) << out;
    EXPECT_EQ(img.w, 1000);
    EXPECT_EQ(img.h, 700);
    // The bands beside the portrait play area show the scene's background on
    // both sides, up to the screen's edges.
    for (int y : {10, 350, 690}) {
        Color left = img.mean(3, y, 2), right = img.mean(img.w - 4, y, 2);
        EXPECT_NEAR(left.r, right.r, 0.05f) << y;
        EXPECT_NEAR(left.g, right.g, 0.05f) << y;
        EXPECT_NEAR(left.b, right.b, 0.05f) << y;
    }
}


// "ship":[x,y,z] from the trace's dump line.
std::optional<Vec3> shipFromTrace(const std::string& trace) {
    auto at = trace.rfind("\"ship\":[");
    if (at == std::string::npos) return std::nullopt;
    Vec3 v;
    if (std::sscanf(trace.c_str() + at, "\"ship\":[%f,%f,%f]", &v.x, &v.y, &v.z) != 3) return std::nullopt;
    return v;
}

TEST_F(GameWindow, AHeldFingerShowsTheShipWithBulletsAboveIt) {
    fs::path dir = dir_;
    write(dir / "script.txt", "0.2 touch began 270 200\n1.5 dump\n1.5 screenshot " + (dir / "play.png").string() +
                                  "\n1.55 quit\n");
    std::string out;
    ASSERT_EQ(runWindowed(dir, "--script " + (dir / "script.txt").string() + " --trace " + (dir / "trace.jsonl").string(),
                          &out),
              0)
        << out;
    Image img = load((dir / "play.png").string());
    ASSERT_TRUE(img.ok()) << out;
    std::optional<Vec3> ship = shipFromTrace(slurp(dir / "trace.jsonl"));
    ASSERT_TRUE(ship.has_value()) << "no ship in the dump";
    CameraView cam = test::shippedGameCamera();
    Vec3 p = worldToScreen(cam, {img.w, img.h}, *ship);
    ASSERT_GT(p.x, 0);
    ASSERT_LT(p.x, float(img.w));
    ASSERT_GT(p.y, 0);
    Color bg = img.mean(int(p.x), int(p.y) - 60, 2);
    Color s = img.mean(int(p.x), int(p.y), 2);
    EXPECT_GT(s.r + s.g + s.b, bg.r + bg.g + bg.b + 0.6f) << "the ship stands where the game says it is";
    // Bullets: bright spots straight above the ship, well clear of it.
    int bright = 0;
    for (int y = int(p.y) + 40; y < std::min(img.h, int(p.y) + 500); ++y)
        for (int x = int(p.x) - 12; x <= int(p.x) + 12; ++x) bright += img.luma(x, y) > 0.7f ? 1 : 0;
    EXPECT_GT(bright, 20) << "bullets above the ship after a volley";
}

// The game's own data, with the ship on one life and quick cubes so that a game
// ends within seconds: the health bars over the cubes, the pause screen, the death
// screen, each where a player looks for it.
struct HudShots {
    Image bars, pause, death;
    std::string trace, out;
};

HudShots shootHud(const fs::path& dir) {
    HudShots h;
    fs::path data = dir / "data";
    fs::copy(data::defaultDataDir(), data, fs::copy_options::recursive);
    auto patch = [](const fs::path& f, const std::string& from, const std::string& to) {
        std::string text = slurp(f);
        auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << f << ": " << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        write(f, text);
    };
    patch(data / "templates/player.json", "\"livesAtStart\": 3", "\"livesAtStart\": 1");
    patch(data / "scenes/endless.json", "\"enemySpeed\": 2,", "\"enemySpeed\": 10,");
    write(dir / "script.txt", "0 ads fill off\n0.3 touch began 270 500\n0.4 touch ended\n"
                              "2.2 dump\n2.2 screenshot " + (dir / "bars.png").string() + "\n"
                              "2.3 click btn_pause\n3.3 screenshot " + (dir / "pause.png").string() + "\n"
                              "3.4 click btn_resume\n"
                              "16 dump\n16 screenshot " + (dir / "death.png").string() + "\n16.1 quit\n");
    EXPECT_EQ(runWindowed(dir, "--data " + data.string() + " --script " + (dir / "script.txt").string() +
                                   " --trace " + (dir / "trace.jsonl").string(),
                          &h.out),
              0)
        << h.out;
    h.bars = load((dir / "bars.png").string());
    h.pause = load((dir / "pause.png").string());
    h.death = load((dir / "death.png").string());
    h.trace = slurp(dir / "trace.jsonl");
    return h;
}

// Pixels in a box (y up) that are near a colour.
int near(const Image& img, int x0, int y0, int x1, int y1, Color want, float tolerance) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Color c = img.at(x, y);
            n += std::abs(c.r - want.r) + std::abs(c.g - want.g) + std::abs(c.b - want.b) < tolerance ? 1 : 0;
        }
    return n;
}

TEST_F(GameWindow, TheHudShowsBarsOverTheCubesThePauseScreenAndTheDeathScreen) {
    HudShots h = shootHud(dir_);
    ASSERT_TRUE(h.bars.ok() && h.pause.ok() && h.death.ok()) << h.out;
    const Image& bars = h.bars;

    // The health bars: in the column of each bar the dump names (cubes move only
    // down, and a window frame may come a little after the dump), a strip of the
    // bar's colour with the darker field just above it and its cube right below.
    const Color barColor{1, 0.3f, 0.42f, 1};
    auto first = h.trace.find("\"hpBars\":[");
    ASSERT_NE(first, std::string::npos) << h.trace;
    int seen = 0;
    for (size_t at = h.trace.find("\"at\":[", first); at != std::string::npos && at < h.trace.find('\n', first);
         at = h.trace.find("\"at\":[", at + 1)) {
        float x = 0, y = 0;
        ASSERT_EQ(std::sscanf(h.trace.c_str() + at, "\"at\":[%f,%f]", &x, &y), 2);
        if (x < 40 || x > 500 || y < 200 || y > 820) continue;  // partly off screen or under the top band
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        int best = 0, row = 0;
        for (int r = int(y) - 150; r <= int(y) + 20; ++r)
            if (int n = near(bars, int(x) - 25, r, int(x) + 25, r + 1, barColor, 0.35f); n > best) best = n, row = r;
        EXPECT_GT(best, 30) << "a bar in its column";
        if (best <= 30) continue;
        ++seen;
        EXPECT_LT(bars.luma(int(x), row + 12), bars.luma(int(x), row) - 0.1f) << "clear above the bar";
        Color cube = bars.mean(int(x), row - 30, 3);
        EXPECT_GT(cube.r, 0.45f) << "its cube just below";
    }
    EXPECT_GE(seen, 1) << "a cube with its bar on the screen";
    // The pause button in the top right corner, white, during play.
    EXPECT_GT(bars.luma(500, 918), 0.8f);

    // The pause screen: the field dimmed, the title, the round resume button in
    // the middle with its play sign, and no pause button.
    const Image& p = h.pause;
    EXPECT_LT(p.luma(20, 300), bars.luma(20, 300)) << "the field dims behind the screen";
    EXPECT_GT(near(p, 170, 670, 370, 720, {1, 1, 1, 1}, 0.3f), 400) << "\"PAUSED\"";
    Color resume = p.mean(230, 560, 3);
    EXPECT_GT(resume.b, 0.8f);
    EXPECT_GT(resume.g, 0.7f);
    EXPECT_LT(resume.r, 0.5f);
    EXPECT_LT(p.luma(280, 560), 0.2f) << "the dark play sign in the button's middle";
    EXPECT_LT(p.luma(500, 918), 0.5f) << "no pause button on the pause screen";

    // The death screen: the card with "GAME OVER" in pink, the final score in white,
    // the best score in gold, the round restart button.
    const Image& d = h.death;
    EXPECT_NE(h.trace.find("\"screens\":[\"death\"]"), std::string::npos) << h.trace.substr(h.trace.size() - 600);
    EXPECT_GT(near(d, 110, 680, 430, 730, {1, 0.36f, 0.56f, 1}, 0.35f), 400) << "\"GAME OVER\"";
    EXPECT_GT(near(d, 150, 600, 390, 640, {1, 1, 1, 1}, 0.3f), 300) << "\"SCORE: 0\"";
    EXPECT_GT(near(d, 190, 550, 350, 580, {1, 0.83f, 0.32f, 1}, 0.3f), 150) << "\"BEST: 0\"";
    Color restart = d.mean(160, 440, 3);
    EXPECT_GT(restart.b, 0.8f);
    EXPECT_LT(restart.r, 0.5f);
}

TEST_F(GameWindow, WithoutADisplayItSaysSoInOneLineAndPointsToHeadless) {
    fs::path dir = dir_;
    std::string out;
    int rc = runWindowed(dir, "--until 1", &out, "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_NE(rc, 0);
    EXPECT_NE(out.find("--headless"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST_F(GameWindow, AFontThatCannotBeLoadedIsNamedOnceAndTheNextOneServes) {
    fs::path dir = dir_;
    const fs::path garbage = dir / "garbage.ttf";
    std::ofstream(garbage) << "not a font, whatever its name says";
    for (const std::string& font : {std::string("/no/such.ttf"), garbage.string()}) {
        std::string out;
        EXPECT_EQ(runWindowed(dir, "--until 1 --font " + font, &out), 0) << out;
        size_t lines = 0;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) lines += line.find(font) != std::string::npos;
        EXPECT_EQ(lines, 1u) << out;
        EXPECT_NE(out.find("trying the next font"), std::string::npos) << out;
    }
}

TEST_F(GameWindow, RendersTheHeaviestSceneForTheBenchmark) {
    fs::path dir = dir_;
    std::string out;
    ASSERT_EQ(runWindowed(dir, "--bench-render", &out), 0) << out;
    EXPECT_NE(out.find("2000 bullets"), std::string::npos) << out;
    EXPECT_NE(out.find("draw calls"), std::string::npos) << out;
}

}  // namespace
