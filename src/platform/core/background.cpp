#include "platform/core/background.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace sky {

void yieldToOtherThreads() {
#ifdef __linux__
    // A thread's own nice value: Linux keeps one for each thread. The lowest:
    // at 5 the start's workers still took a few milliseconds of the main
    // thread's core from it before the first frame on two cores (the start came
    // 4-8 ms later than at 19); what they bake is needed by the first frame only
    // when the main thread waits for it, and then they have the core.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
#endif
}

// glibc gives each thread that allocates a heap (an arena) of its own and keeps
// what the thread frees there. During the start that is what we want: the
// start-up workers, the driver loading in the window and the main thread all
// allocate at once, and with one shared heap they queue for its lock (the window
// took 6-15 ms longer to come up so, on two cores). Once the game runs its
// threads allocate little, and the heaps of workers that are gone would each hold
// on to a megabyte or so for the whole game.
void settleHeaps() {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    malloc_trim(0);
    mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace sky
