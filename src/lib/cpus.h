// How many CPUs this process may run on.
#pragma once

// The number of CPUs in the process's affinity mask (so `taskset -c 0-3` gives 4), at least 1.
unsigned available_cpus();
