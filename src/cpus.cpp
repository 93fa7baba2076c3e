#include "cpus.h"

#if defined(__linux__)
#include <sched.h>
#endif

unsigned available_cpus()
{
#if defined(__linux__) && !defined(BWT_SINGLE_THREAD)
    // std::thread::hardware_concurrency() counts every CPU of the machine, the mask ignored.
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int count = CPU_COUNT(&mask);
        return count > 0 ? static_cast<unsigned>(count) : 1u;
    }
#endif
    return 1;
}
