#include "player/buffs.h"

namespace sky {
namespace {
RegisterComponent<Buffs> reg;
}
}  // namespace sky
