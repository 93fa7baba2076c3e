// How much memory this process may use. The programs compare what a word needs with it before
// they allocate: where the system overcommits, an allocation that succeeds proves nothing, and
// touching more than this figure gets the process killed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The bytes this process may use in all. On Linux and other POSIX systems: physical memory,
// lowered by the process's control group limit where one is set (see cgroup_memory_limit()).
// On Windows: the smaller of physical memory and the process's virtual address space. Never
// more than the address space can hold; UINT64_MAX when the system tells nothing.
std::uint64_t usable_memory();

// Reads the file at `path` whole; nothing when it is missing or cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

// The lowest memory limit on the control groups of this process, read through `read_file`:
// /proc/self/cgroup names the groups; for cgroup v2 ("0::PATH") the limit is memory.max in
// /sys/fs/cgroup/PATH and in every directory above it up to /sys/fs/cgroup, for cgroup v1 (a
// line whose controllers include "memory") memory.limit_in_bytes in the same directories under
// /sys/fs/cgroup/memory. A missing file, "max" or anything that is not a number sets no limit.
// Returns UINT64_MAX when there is no limit.
std::uint64_t cgroup_memory_limit(const FileReader& read_file);
