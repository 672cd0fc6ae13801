#pragma once
// The menu scene: the stored records on labels standing in the 3D scene, the
// endless button, the sound and music switches, and the settings panel where the
// graphics are set good or low (the post-processing flag the game scene uses).
// The scene data binds the switches and the panel's options to the operations
// below; only the endless button is wired here, to the loader as it is at start.
// The panel also holds the effects and music volume sliders; the panel's
// controller, when the scene gives one, plays its opening and closing.
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/anim/animator.h"
#include "platform/render/sprites.h"
#include "platform/ui/ui_layer.h"
#include "platform/ui/ui_slider.h"

namespace sky {

class MainMenu : public ComponentOf<MainMenu> {
public:
    static constexpr const char* kKind = "MainMenu";
    static void define(Kind<MainMenu>& f);

    ObjRef cube1;
    Ref<UiButton> btn_endless;
    Ref<UiImage> btn_sound;
    Ref<UiImage> btn_music;
    render::Sprite musicOn, musicOff;
    render::Sprite soundOn, soundOff;
    Ref<UiWorldText> highScore1;
    Ref<UiWorldText> cubes1;
    Ref<UiWorldText> streak1;
    Ref<UiWorldText> games1;
    ObjRef panel_settings;
    ObjRef btn_good;
    ObjRef btn_bad;
    ObjRef btn_fill;
    Ref<UiSlider> sld_effects;
    Ref<UiSlider> sld_music;
    // Plays "open" and "close" on the settings panel; its closing clip deactivates
    // the panel at its end. None: the panel shows and goes at once.
    Ref<Animator> settingsAnimator;
    bool goodGraphics = true;

    void start() override;
    void update() override;
    void fixedUpdate() override;

    // Loads the endless game at once, without fade, advertising or banner change.
    void loadLevel();
    void toggleMusic();
    void toggleSound();
    void openSettings();
    void closeSettings();
    void setGoodGraphics();
    void setBadGraphics();
    // The sliders' listeners: each reads its slider's value.
    void setEffectsVolume();
    void setMusicVolume();

private:
    bool settingsShown_ = false;  // opened and not yet asked to close
    void showSwitches();
    void moveFillTo(const ObjRef& option);
};

}  // namespace sky
