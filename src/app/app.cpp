#include "app/app.h"

#include <cstdio>

namespace sky::app {
int run(int, char**) {
    std::puts("skyshaft: not playable yet");
    return 0;
}
}  // namespace sky::app
