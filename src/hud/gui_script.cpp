#include "hud/gui_script.h"

namespace sky {
namespace {
RegisterComponent<GUIscript> reg;
}
}  // namespace sky
