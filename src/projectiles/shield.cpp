/*
 * Registers the Shield component through a file-local static object during static initialization.
 */
#include "projectiles/shield.h"

namespace sky {
namespace {
RegisterComponent<Shield> reg;
}
}  // namespace sky
