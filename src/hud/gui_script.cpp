#include "hud/gui_script.h"

#include "ads/ad_manager.h"

namespace sky {
namespace {
RegisterComponent<GUIscript> reg;
}

// STAND-IN until the game screens arrive.
void GUIscript::revivePlayer() {
    if (AdManager* ads = AdManager::instance.get()) ads->showRewarded();
}

}  // namespace sky
