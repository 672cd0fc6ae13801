#include "waves/enemy_spawner.h"

namespace sky {
namespace {
RegisterComponent<EnemySpawner> reg;
}
}  // namespace sky
