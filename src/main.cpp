#include "app/app.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifdef M_ARENA_MAX
    // glibc gives each thread that allocates an arena of its own and keeps what it
    // frees there: the start-up workers, the sound synthesis and the driver's
    // threads would each hold on to a megabyte or so for the whole game. They
    // allocate little once it runs, so they share the main thread's.
    mallopt(M_ARENA_MAX, 1);
#endif
    return sky::app::run(argc, argv);
}
