#include <gtest/gtest.h>

#include "frontend/audio_manager.h"
#include "frontend/main_menu.h"
#include "platform/data/game_data.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"

using namespace sky;

namespace {
struct Menu : ::testing::Test {
    Engine e;
    MemoryPrefs store;
    data::GameData d{e};
    void SetUp() override {
        AudioManager::instance = nullptr;
        e.setPrefs(&store);
        input::Input::of(e);
        d.loadFolder(data::defaultDataDir());
        e.setSceneSource(&d);
    }
    void open() {
        e.loadSceneNow(0);
        e.frame(1.f / 60);
    }
    std::string label(const char* name) { return e.findByName(name)->getComponent<UiText>()->text; }
};
}  // namespace

TEST_F(Menu, ShowsTheRecordsAndAppliesTheGraphicsSetting) {
    store.setInt("best", 420);
    store.setInt("cubes", 77);
    store.setInt("streak", 9);
    store.setInt("games", 3);
    open();
    EXPECT_EQ(label("highScore1"), "420");
    EXPECT_EQ(label("cubes1"), "77");
    EXPECT_EQ(label("streak1"), "9");
    EXPECT_EQ(label("games1"), "3");
    EXPECT_TRUE(AudioManager::instance->PP());  // absent "graphics": good
}

TEST_F(Menu, AnyGraphicsValueButZeroIsLow) {
    struct Case { int stored; bool pp; };
    for (Case c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{-1, false}}) {
        store.setInt("graphics", c.stored);
        open();
        EXPECT_EQ(AudioManager::instance->PP(), c.pp) << c.stored;
    }
}

TEST_F(Menu, ATapStartsTheEndlessGame) {
    open();
    input::Input::of(e).feedTouch(0, input::TouchPhase::Began, 270, 400);
    e.frame(1.f / 60);
    e.frame(1.f / 60);
    EXPECT_EQ(e.sceneIndex(), 1);
}
