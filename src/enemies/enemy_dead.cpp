#include "enemies/enemy_dead.h"

namespace sky {
namespace {
RegisterComponent<EnemyDead> reg;
}
}  // namespace sky
