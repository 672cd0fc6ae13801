#include "platform/core/background.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace sky {

void yieldToOtherThreads() {
#ifdef __linux__
    // A thread's own nice value: Linux keeps one for each thread.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 5);
#endif
}

}  // namespace sky
