#pragma once
// The menu scene: the stored records on labels standing in the 3D scene, the
// endless button, the sound and music switches, and the settings panel where the
// graphics are set good or low (the post-processing flag the game scene uses).
// The scene data binds the switches and the panel's options to the operations
// below; only the endless button is wired here, to the loader as it is at start.
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/render/sprites.h"
#include "platform/ui/ui_layer.h"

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

private:
    void showSwitches();
    void moveFillTo(const ObjRef& option);
};

}  // namespace sky
