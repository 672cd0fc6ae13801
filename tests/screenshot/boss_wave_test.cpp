// A boss wave in the real game (offscreen window, software GL), forced by the
// script's `wave` command with the bot playing: before it nothing stands under the
// score; when the boss comes in, the boss bar shows full across the top with
// "BOSS!" in gold below it; seconds of fire later the bar has drained and the
// notification has gone, while the boss still fights on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "image.h"

using namespace sky;

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int run(const fs::path& dir, const std::string& args) {
    std::string cmd = "env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 "
                      "MESA_GLES_VERSION_OVERRIDE=3.0 " SKY_GAME_BINARY " --scene 1 --seed 5 --prefs " +
                      (dir / "prefs.json").string() + " " + args + " >>" + (dir / "out.txt").string() + " 2>&1";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// When the notification line first reads "BOSS!" in a trace, or -1.
double bossShownAt(const std::string& trace) {
    auto at = trace.find("\"text\":\"BOSS!\"");
    if (at == std::string::npos) return -1;
    auto line = trace.rfind('\n', at);
    double t = -1;
    std::sscanf(trace.c_str() + (line == std::string::npos ? 0 : line + 1), "{\"t\":%lf", &t);
    return t;
}

// Where the HUD puts the two, on the 540x960 window (y up): the boss bar under the
// top band, the notification line below it. Generous boxes: the looks may move a
// little; the checks are for presence, colour and extent.
struct Box {
    int x0, y0, x1, y1;
};
constexpr Box kBar{40, 780, 500, 845};
constexpr Box kNote{120, 680, 420, 780};
const Color kBarFill{1, 0.36f, 0.56f, 1};
const Color kGold{1, 0.83f, 0.32f, 1};

bool near(Color c, Color want, float tolerance) {
    return std::abs(c.r - want.r) + std::abs(c.g - want.g) + std::abs(c.b - want.b) < tolerance;
}

struct Seen {
    int count = 0;  // pixels of the colour in the box
    int right = -1;  // the right-most column holding a run of them
};

Seen look(const test::Image& img, Box b, Color want, float tolerance) {
    Seen s;
    for (int x = b.x0; x < b.x1; ++x) {
        int column = 0;
        for (int y = b.y0; y < b.y1; ++y) column += near(img.at(x, y), want, tolerance);
        s.count += column;
        if (column >= 8) s.right = x;
    }
    return s;
}

struct BossShots {
    test::Image before, in, later;
    std::string out;
};

// The bot plays from the first frame and the director starts `wave` at its first
// wave. A headless run of the same script says when the boss comes (game time
// runs the same in the window); the window run then shoots before, just after and
// well after.
BossShots shootBoss(const std::string& wave, bool later) {
    BossShots s;
    // A folder of the test's own: ctest runs the two tests that shoot the twister
    // side by side, and a shared folder would have each wipe the other's shots.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::path dir = fs::path(SKY_BINARY_DIR) / "screenshots" / ("BossWave-" + test) / wave;
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string head = "0 wave " + wave + "\n0 autoplay on\n";
    std::ofstream(dir / "find.txt") << head;
    EXPECT_EQ(run(dir, "--headless --until 30 --script " + (dir / "find.txt").string() + " --trace " +
                           (dir / "find.jsonl").string()),
              0);
    double t = bossShownAt(slurp(dir / "find.jsonl"));
    EXPECT_GT(t, 0.6) << "no \"BOSS!\" in the first 30 s";
    if (t <= 0.6) return s;
    std::ostringstream script;
    script << head << t - 0.5 << " screenshot " << (dir / "before.png").string() << "\n"
           << t + 0.7 << " screenshot " << (dir / "in.png").string() << "\n";
    double end = t + 0.75;
    if (later) {
        script << t + 7 << " screenshot " << (dir / "later.png").string() << "\n";
        end = t + 7.05;
    }
    script << end << " quit\n";
    std::ofstream(dir / "window.txt") << script.str();
    EXPECT_EQ(run(dir, "--script " + (dir / "window.txt").string()), 0);
    s.out = slurp(dir / "out.txt");
    s.before = test::loadImage((dir / "before.png").string());
    s.in = test::loadImage((dir / "in.png").string());
    if (later) s.later = test::loadImage((dir / "later.png").string());
    return s;
}

}  // namespace

TEST(BossWave, EachBossBringsItsBarFullAndTheNotificationWhereNothingStoodBefore) {
    for (const char* wave : {"twister", "twister2", "shooterTriple"}) {
        SCOPED_TRACE(wave);
        BossShots s = shootBoss(wave, false);
        ASSERT_TRUE(s.before.ok() && s.in.ok()) << s.out;
        EXPECT_LT(look(s.before, kBar, kBarFill, 0.35f).count, 40) << "no boss bar before the boss";
        EXPECT_LT(look(s.before, kNote, kGold, 0.3f).count, 40) << "no notification before the boss";
        // Full: a strip of the fill colour across nearly the whole bar, with the
        // white "BOSS" label in its middle.
        Seen bar = look(s.in, kBar, kBarFill, 0.35f);
        EXPECT_GT(bar.count, 6000) << "the boss bar";
        EXPECT_GT(bar.right, 440) << "full to its right end";
        EXPECT_GT(look(s.in, {220, 795, 320, 830}, {1, 1, 1, 1}, 0.3f).count, 150) << "its label";
        EXPECT_GT(look(s.in, kNote, kGold, 0.3f).count, 600) << "\"BOSS!\" in gold under the bar";
    }
}

TEST(BossWave, TheBarDrainsUnderFireAndTheNotificationGoes) {
    BossShots s = shootBoss("twister", true);
    ASSERT_TRUE(s.in.ok() && s.later.ok()) << s.out;
    Seen full = look(s.in, kBar, kBarFill, 0.35f), drained = look(s.later, kBar, kBarFill, 0.35f);
    EXPECT_GT(drained.count, 1000) << "the bar still up: the boss lives";
    EXPECT_LT(drained.right, full.right - 20) << "shorter by the lives the bot's fire took";
    EXPECT_LT(drained.count, full.count * 19 / 20);
    EXPECT_LT(look(s.later, kNote, kGold, 0.3f).count, 40) << "the notification gone after its second and a half";
}
