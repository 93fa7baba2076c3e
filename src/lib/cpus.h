// How many CPUs this process may run on, and how many threads a word's work takes.
#pragma once

#include <cstdint>

// The number of CPUs in the process's affinity mask (so `taskset -c 0-3` gives 4), at least 1.
unsigned available_cpus();

// The threads that transform, or invert, a word of `length` bytes, given the CPUs the process
// may run on: at most 8, and one for words under 2^20 bytes.
unsigned bwt_threads(std::uint64_t length);
