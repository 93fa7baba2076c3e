#include "cpus.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <bit>
#elif defined(__linux__)
#include <sched.h>
#endif

unsigned available_cpus()
{
    // std::thread::hardware_concurrency() counts every CPU of the machine, the mask ignored.
#if defined(_WIN32)
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) != 0) {
        const int count = std::popcount(process_mask);
        return count > 0 ? static_cast<unsigned>(count) : 1u;
    }
#elif defined(__linux__)
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int count = CPU_COUNT(&mask);
        return count > 0 ? static_cast<unsigned>(count) : 1u;
    }
#endif
    return 1;
}

namespace {

// Shorter words are searched, sorted and inverted on one thread: starting others costs more
// than they save.
constexpr std::uint64_t min_threaded_length = std::uint64_t{1} << 20;

// More threads than this stop helping.
constexpr unsigned max_threads = 8;

} // namespace

unsigned bwt_threads(std::uint64_t length)
{
    if (length < min_threaded_length) {
        return 1;
    }
    const unsigned cpus = available_cpus();
    return cpus < max_threads ? cpus : max_threads;
}
