#include "frontend/main_menu.h"

#include <string>

#include "frontend/audio_manager.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"

namespace sky {

namespace {
RegisterComponent<MainMenu> reg;

void show(const Ref<UiText>& label, int value) {
    if (UiText* t = label.get()) t->setText(std::to_string(value));
}
}  // namespace

void MainMenu::define(Kind<MainMenu>& f) {
    f.field("highScore1", &MainMenu::highScore1)
        .field("cubes1", &MainMenu::cubes1)
        .field("streak1", &MainMenu::streak1)
        .field("games1", &MainMenu::games1)
        .call("loadLevel", &MainMenu::loadLevel);
}

void MainMenu::start() {
    Prefs& p = engine().prefs();
    // Read in this order: best, cubes, streak, games, then the graphics setting.
    show(highScore1, p.getInt(records::kBest));
    show(cubes1, p.getInt(records::kCubes));
    show(streak1, p.getInt(records::kStreak));
    show(games1, p.getInt(records::kGames));
    goodGraphics = p.getInt(records::kGraphics) == 0;  // any other value counts as low
    if (AudioManager* audio = AudioManager::instance.get()) audio->PP(goodGraphics);
}

void MainMenu::update() {
    const input::Input& in = input::Input::of(engine());
    for (int i = 0; i < in.touchCount(); ++i) {
        const input::Touch& t = in.touch(i);
        if (t.phase == input::TouchPhase::Began && !in.uiHit(t.x, t.y)) {
            loadLevel();
            return;
        }
    }
}

void MainMenu::loadLevel() { engine().loadScene(1); }

}  // namespace sky
