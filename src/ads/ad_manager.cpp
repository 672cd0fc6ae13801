#include "ads/ad_manager.h"

namespace sky {
namespace {
RegisterComponent<AdManager> reg;
}
}  // namespace sky
