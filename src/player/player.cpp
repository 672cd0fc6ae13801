#include "player/player.h"

namespace sky {
namespace {
RegisterComponent<Player> reg;
}
}  // namespace sky
