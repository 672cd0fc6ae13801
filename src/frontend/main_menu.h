#pragma once
// The menu scene: shows the stored records and applies the stored graphics
// setting to the post-processing flag the game scene uses.
// TODO: the endless button, the sound and music switches, the settings panel and
// the spinning cube arrive with the menu's UI; until then a tap anywhere starts the
// endless game, and the records show on plain labels.
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/ui/ui_text.h"

namespace sky {

class MainMenu : public ComponentOf<MainMenu> {
public:
    static constexpr const char* kKind = "MainMenu";
    static void define(Kind<MainMenu>& f);

    Ref<UiText> highScore1;
    Ref<UiText> cubes1;
    Ref<UiText> streak1;
    Ref<UiText> games1;
    bool goodGraphics = true;

    void start() override;
    void update() override;
    // Loads the endless game at once, without fade, advertising or banner change.
    void loadLevel();
};

}  // namespace sky
