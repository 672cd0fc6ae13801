/*
 * Shows stored records and live audio state in the menu, and passes the player's choices on. The
 * statistics and the graphics choice come from the records, while the switches and volumes come
 * from the audio manager, which outlives the scene and holds the real state. The graphics choice
 * reaches the game scene through that manager's post-processing flag, so start copies the stored
 * choice there before a game can begin. The panel has its own state, because its closing clip may
 * still be running after it was asked to close.
 */
#include "frontend/main_menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/audio_manager.h"
#include "game/scene_loader.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"

namespace sky {

namespace {
RegisterComponent<MainMenu> reg;

void show(const Ref<UiWorldText>& label, int value) {
    if (UiWorldText* t = label.get()) t->setText(std::to_string(value));
}
}  // namespace

// The strings are the names scene data binds by, so renaming one breaks its binding. goodGraphics
// and settingsShown_ are left out because start works them out.
void MainMenu::define(Kind<MainMenu>& f) {
    f.field("cube1", &MainMenu::cube1)
        .field("btn_endless", &MainMenu::btn_endless)
        .field("btn_sound", &MainMenu::btn_sound)
        .field("btn_music", &MainMenu::btn_music)
        .field("musicOn", &MainMenu::musicOn)
        .field("musicOff", &MainMenu::musicOff)
        .field("soundOn", &MainMenu::soundOn)
        .field("soundOff", &MainMenu::soundOff)
        .field("highScore1", &MainMenu::highScore1)
        .field("cubes1", &MainMenu::cubes1)
        .field("streak1", &MainMenu::streak1)
        .field("games1", &MainMenu::games1)
        .field("panel_settings", &MainMenu::panel_settings)
        .field("btn_good", &MainMenu::btn_good)
        .field("btn_bad", &MainMenu::btn_bad)
        .field("btn_fill", &MainMenu::btn_fill)
        .field("sld_effects", &MainMenu::sld_effects)
        .field("sld_music", &MainMenu::sld_music)
        .field("settingsAnimator", &MainMenu::settingsAnimator)
        .call("loadLevel", &MainMenu::loadLevel)
        .call("toggleMusic", &MainMenu::toggleMusic)
        .call("toggleSound", &MainMenu::toggleSound)
        .call("openSettings", &MainMenu::openSettings)
        .call("closeSettings", &MainMenu::closeSettings)
        .call("setGoodGraphics", &MainMenu::setGoodGraphics)
        .call("setBadGraphics", &MainMenu::setBadGraphics)
        .call("setEffectsVolume", &MainMenu::setEffectsVolume)
        .call("setMusicVolume", &MainMenu::setMusicVolume);
}

void MainMenu::start() {
    // The endless button starts the game and plays the click, bound to the
    // singletons as they are now.
    if (UiButton* b = btn_endless.get()) {
        // The listeners capture these references by value and test them again at the click, so a
        // singleton that was absent at start leaves its listener without effect.
        Ref<SceneLoader> loader = SceneLoader::instance;
        Ref<AudioManager> audio = AudioManager::instance;
        b->addListener([loader] {
            if (SceneLoader* l = loader.get()) l->loadEndless();
        });
        b->addListener([audio] {
            if (AudioManager* a = audio.get()) a->playButtonSound();
        });
    }
    Prefs& p = engine().prefs();
    // Read in this order: best, cubes, streak, games, then the graphics setting.
    show(highScore1, p.getInt(records::kBest));
    show(cubes1, p.getInt(records::kCubes));
    show(streak1, p.getInt(records::kStreak));
    show(games1, p.getInt(records::kGames));
    showSwitches();
    int graphics = p.getInt(records::kGraphics);
    goodGraphics = graphics == 0;  // any other value counts as low
    moveFillTo(goodGraphics ? btn_good : btn_bad);
    if (AudioManager* audio = AudioManager::instance.get()) {
        // The audio manager starts with the flag on and does not store it, so it has to be set
        // from the record here. GameManager::start reads it when the game scene begins.
        audio->PP(goodGraphics);
        // The volumes as the audio manager holds them; showing them stores nothing.
        if (UiSlider* s = sld_effects.get()) s->setValueWithoutNotify(audio->effectsVolume);
        if (UiSlider* s = sld_music.get()) s->setValueWithoutNotify(audio->musicVolume);
    }
    // A scene that begins with the panel active counts as open, so the first back key closes it.
    if (GameObject* p = panel_settings.get()) settingsShown_ = p->activeSelf();
}

void MainMenu::update() {
    // The back key closes the settings panel when it is open, and does nothing else.
    if (!input::Input::of(engine()).backKeyDown()) return;
    // The flag drops as soon as closing begins, so a second back key during the closing clip does
    // not ask again.
    if (settingsShown_) closeSettings();
}

void MainMenu::fixedUpdate() {
    // About its own y axis: the turn is applied in the cube's own frame.
    if (GameObject* c = cube1.get()) c->localRotation = c->localRotation * Quat::axisAngle({0, 1, 0}, -10 * engine().deltaTime());
}

void MainMenu::loadLevel() { engine().loadScene(1); }

// Draws both images from the manager's flags rather than flipping them, so it must run after a
// toggle. Without a manager the images stay as they are.
void MainMenu::showSwitches() {
    AudioManager* audio = AudioManager::instance.get();
    if (!audio) return;
    if (UiImage* m = btn_music.get()) m->setSprite(audio->Music() ? musicOn : musicOff);
    if (UiImage* s = btn_sound.get()) s->setSprite(audio->Sound() ? soundOn : soundOff);
}

void MainMenu::toggleMusic() {
    if (AudioManager* audio = AudioManager::instance.get()) audio->toggleMusic();
    showSwitches();
}

void MainMenu::toggleSound() {
    if (AudioManager* audio = AudioManager::instance.get()) audio->toggleSound();
    showSwitches();
}

void MainMenu::openSettings() {
    settingsShown_ = true;
    if (GameObject* p = panel_settings.get()) p->setActive(true);
    if (Animator* a = settingsAnimator.get()) {
        // A close request still waiting from before would otherwise compete with this opening.
        a->resetTrigger("close");
        a->setTrigger("open");
    }
}

void MainMenu::closeSettings() {
    settingsShown_ = false;
    Animator* a = settingsAnimator.get();
    const auto& pending = a ? a->pendingTriggers() : std::vector<std::string>{};
    // An "open" still pending means the animator has not yet acted on it. This has to be tested
    // before the reset below, which removes that very trigger. Opened and closed in one frame, the
    // panel is therefore switched off directly; closed some frames later, "open" has been used up
    // and the closing clip is asked for instead.
    bool neverShown = std::find(pending.begin(), pending.end(), "open") != pending.end();
    if (a) a->resetTrigger("open");
    if (a && !neverShown) {
        a->setTrigger("close");  // the closing clip lets the panel go once it has played
    } else if (GameObject* p = panel_settings.get()) {
        p->setActive(false);  // no clip, or opened and closed within one frame
    }
}

void MainMenu::setEffectsVolume() {
    AudioManager* audio = AudioManager::instance.get();
    UiSlider* s = sld_effects.get();
    // The manager applies the exact value but stores whole percent: a slider at 0.456 sounds at
    // 0.456 now, is stored as 46 and comes back as 0.46 at the next launch.
    if (audio && s) audio->setEffectsVolume(s->value);
}

void MainMenu::setMusicVolume() {
    AudioManager* audio = AudioManager::instance.get();
    UiSlider* s = sld_music.get();
    if (audio && s) audio->setMusicVolume(s->value);
}

void MainMenu::moveFillTo(const ObjRef& option) {
    GameObject* fill = btn_fill.get();
    GameObject* to = option.get();
    // Local positions are relative to the parent, so the fill lands on the option only while both
    // hang from the same parent or from parents that coincide.
    if (fill && to) fill->localPosition = to->localPosition;
}

void MainMenu::setGoodGraphics() {
    goodGraphics = true;
    moveFillTo(btn_good);
    if (AudioManager* audio = AudioManager::instance.get()) audio->PP(true);
    engine().prefs().setInt(records::kGraphics, 0);
}

void MainMenu::setBadGraphics() {
    goodGraphics = false;
    moveFillTo(btn_bad);
    if (AudioManager* audio = AudioManager::instance.get()) audio->PP(false);
    // Start reads 0 as good and anything else as low, so this value and the 0 in setGoodGraphics
    // must agree with that test.
    engine().prefs().setInt(records::kGraphics, 1);
}

}  // namespace sky
