// A whole headless run of the endless scene: a finger held down for ten seconds
// fires a volley every half second and drags the ship by the dragged distance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../support/files.h"
#include "app/session.h"
#include "platform/data/game_data.h"
#include "platform/render/camera.h"
#include "platform/render/view_math.h"

using namespace sky;

namespace {
using sky::test::slurp;
using sky::test::writeTemp;
double number(const std::string& line, const std::string& key, size_t from = 0) {
    size_t at = line.find("\"" + key + "\":", from);
    return at == std::string::npos ? -1e9 : std::strtod(line.c_str() + at + key.size() + 3, nullptr);
}

// Runs the script and returns the trace.
std::string run(const std::string& script, const std::string& name) {
    app::Options o;
    o.headless = true;
    o.seed = 7;
    o.until = 10.5;
    o.data = SKY_SOURCE_DIR "/data";
    o.script = writeTemp(name + ".txt", script);
    o.trace = ::testing::TempDir() + name + ".trace";
    {
        app::Session s(o);
        s.loadScript();
        s.begin();
        while (s.step(1.f / 60)) {
        }
        s.finish();
    }
    return slurp(o.trace);
}

// The finger goes down in the lower middle of the screen and wanders for ten
// seconds; it ends 100 pixels right of and 120 pixels above where it began.
const char* kHold =
    "0 touch began 270 300\n"
    "1 touch moved 200 280\n"
    "2.5 touch moved 420 350\n"
    "4 touch moved 330 200\n"
    "6 touch moved 390 500\n"
    "8 touch moved 370 420\n"
    "10 touch ended\n"
    "10.4 dump\n";
}  // namespace

TEST(HeadlessRun, AFingerHeldForTenSecondsFiresEveryHalfSecondAndDragsTheShip) {
    std::string trace = run(kHold, "hold");
    std::istringstream lines(trace);
    std::vector<double> volleys;
    std::string state;
    for (std::string l; std::getline(lines, l);) {
        if (l.find("\"ev\":\"spawn\"") != std::string::npos && l.find("\"name\":\"bullet\"") != std::string::npos)
            volleys.push_back(number(l, "t"));
        if (l.find("\"ev\":\"state\"") != std::string::npos) state = l;
    }
    // One bullet a volley; from the first frame with the finger down until it lifts.
    ASSERT_EQ(volleys.size(), 20u) << trace.substr(0, 2000);
    EXPECT_NEAR(volleys.front(), 1.0 / 60, 1e-3);
    for (size_t i = 1; i < volleys.size(); ++i) {
        EXPECT_GE(volleys[i] - volleys[i - 1], 0.5 - 1e-3) << i;
        EXPECT_LE(volleys[i] - volleys[i - 1], 0.5 + 1.0 / 60 + 1e-3) << i;
    }
    // The drag is 1:1: the finger moved (100, 120) pixels in all, and the ship as
    // many pixels on the screen, from its start at (0, -3).
    Engine e;
    data::GameData d(e);
    d.loadFolder(data::defaultDataDir());
    e.setSceneSource(&d);
    e.loadSceneNow(1);
    Camera* cam = Camera::main(e);
    ASSERT_TRUE(cam);
    render::CameraView view = cam->view();
    Vec3 start = render::worldToScreen(view, {540, 960}, {0, -3, 0});
    Vec3 end = render::screenToWorld(view, {540, 960}, {start.x + 100, start.y + 120, start.z});
    ASSERT_FALSE(state.empty());
    size_t ship = state.find("\"ship\":[");
    ASSERT_NE(ship, std::string::npos) << state;
    double x = std::strtod(state.c_str() + ship + 8, nullptr);
    double y = std::strtod(state.c_str() + state.find(',', ship + 8) + 1, nullptr);
    EXPECT_NEAR(x, end.x, 0.01) << state;
    EXPECT_NEAR(y, end.y, 0.01) << state;
}

TEST(HeadlessRun, TheSameSeedAndScriptGiveTheSameTrace) {
    EXPECT_EQ(run(kHold, "same_a"), run(kHold, "same_b"));
}
