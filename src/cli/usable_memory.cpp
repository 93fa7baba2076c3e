/*
 * Works out how many bytes of memory the process may use. Outside Windows, usable_memory() takes
 * the least of the address range, the physical memory and the cgroup limits; on Windows it takes
 * the lesser of physical memory and virtual address space. For the cgroups, cgroup_memory_limit()
 * finds the process's groups, lowest_limit_up_from() climbs from each to its mount, and
 * parse_limit() reads each file met. Files are reached through a FileReader, so the search itself
 * does not depend on the real file system. Whatever cannot be read or understood counts as
 * no_limit.
 */
#include "usable_memory.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// As the largest value it drops out of every std::min, so an unknown limit cannot lower the
// result.
constexpr std::uint64_t no_limit = std::numeric_limits<std::uint64_t>::max();

// The number a limit file holds, with white space around it; no_limit for a missing file, "max"
// or anything else.
std::uint64_t parse_limit(const std::optional<std::string>& contents)
{
    if (!contents) {
        return no_limit;
    }
    constexpr const char* white = " \t\n\r";
    const std::size_t begin = contents->find_first_not_of(white);
    if (begin == std::string::npos) {
        return no_limit;
    }
    // For "1048576\n" this keeps the 7 digits. The last position exists, because a character that
    // is not white space was found above.
    const std::string_view text =
        std::string_view(*contents).substr(begin, contents->find_last_not_of(white) + 1 - begin);
    std::uint64_t limit = 0;
    const char* const end = text.data() + text.size();
    const auto [number_end, error] = std::from_chars(text.data(), end, limit);
    // from_chars stops at the first character that is no digit, so "12 kB" ends early and counts
    // as no limit, as does a number too large for 64 bits.
    if (error != std::errc{} || number_end != end) {
        return no_limit;
    }
    return limit;
}

// The lowest limit that the file `name` sets in the group at `path` (absolute, within the
// hierarchy mounted at `mount`) and in every group above it. The root of the mount is included:
// in a container it is the container's own group.
std::uint64_t lowest_limit_up_from(const FileReader& read_file, const std::string& mount,
                                   std::string_view path, const char* name)
{
    if (path.empty() || path.front() != '/') {
        return no_limit;
    }
    // The root "/" becomes the empty path, so file names get no double slash and the loop below
    // has one form of the root to stop at.
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    std::uint64_t lowest = no_limit;
    // For "/a/b" this reads the file in mount/a/b, in mount/a and in mount itself. The test for
    // the end comes after the read, or the root would be left out.
    for (;;) {
        const std::string file = mount + std::string(path) + "/" + name;
        lowest = std::min(lowest, parse_limit(read_file(file)));
        if (path.empty()) {
            return lowest;
        }
        // A path that is not empty still starts with "/", so rfind() succeeds; "/a" becomes "" and
        // the next round is the last.
        path = path.substr(0, path.rfind('/'));
    }
}

// True when the comma-separated `controllers` of a cgroup v1 line include the memory controller.
bool has_memory_controller(std::string_view controllers)
{
    while (!controllers.empty()) {
        // Without a comma, find() gives npos, which the minimum turns into the rest of the text.
        // For "cpu,memory" the first round drops 4 characters and the second matches "memory"
        // whole; a longer name that merely starts so does not match.
        const std::size_t comma = std::min(controllers.find(','), controllers.size());
        if (controllers.substr(0, comma) == "memory") {
            return true;
        }
        controllers.remove_prefix(std::min(comma + 1, controllers.size()));
    }
    return false;
}

#if !defined(_WIN32)
std::optional<std::string> read_whole_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream contents;
    // Copies up to the end of the file without asking for its size, which files under /proc report
    // as 0.
    contents << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return contents.str();
}
#endif

} // namespace

std::uint64_t cgroup_memory_limit(const FileReader& read_file)
{
    const std::optional<std::string> groups = read_file("/proc/self/cgroup");
    if (!groups) {
        return no_limit;
    }
    std::uint64_t lowest = no_limit;
    std::istringstream lines(*groups);
    std::string line;
    // Each line is HIERARCHY-ID:CONTROLLERS:PATH; the path may itself hold colons.
    while (std::getline(lines, line)) {
        const std::size_t first_colon = line.find(':');
        const std::size_t second_colon =
            first_colon == std::string::npos ? first_colon : line.find(':', first_colon + 1);
        if (second_colon == std::string::npos) {
            continue;
        }
        // These views point into `line` and hold until the next getline() replaces it.
        const std::string_view id = std::string_view(line).substr(0, first_colon);
        const std::string_view controllers =
            std::string_view(line).substr(first_colon + 1, second_colon - first_colon - 1);
        const std::string_view path = std::string_view(line).substr(second_colon + 1);
        // Version 2 has the form "0::/jobs/a". A version 1 line such as "4:memory:/jobs/a" leads
        // to /sys/fs/cgroup/memory/jobs/a instead. Where both kinds are present, the lower limit
        // wins.
        if (id == "0" && controllers.empty()) {
            lowest = std::min(
                lowest, lowest_limit_up_from(read_file, "/sys/fs/cgroup", path, "memory.max"));
        } else if (has_memory_controller(controllers)) {
            lowest = std::min(lowest, lowest_limit_up_from(read_file, "/sys/fs/cgroup/memory", path,
                                                           "memory.limit_in_bytes"));
        }
    }
    return lowest;
}

#if defined(_WIN32)

std::uint64_t usable_memory()
{
    MEMORYSTATUSEX status{};
    // The call fails unless the structure's size is set beforehand.
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return no_limit;
    }
    // The virtual total matters to a 32-bit process, whose address space can be smaller than the
    // machine's memory.
    return std::min(status.ullTotalPhys, status.ullTotalVirtual);
}

#else

std::uint64_t usable_memory()
{
    std::uint64_t usable = std::numeric_limits<std::size_t>::max();
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    // sysconf() gives -1 for a value it cannot tell, which the cast would turn into a huge count.
    // Both factors are widened before multiplying: 2097152 pages of 4096 bytes are 8 GiB, too much
    // for a 32-bit long.
    if (pages > 0 && page_size > 0) {
        usable = std::min(usable, static_cast<std::uint64_t>(pages) *
                                      static_cast<std::uint64_t>(page_size));
    }
    return std::min(usable, cgroup_memory_limit(read_whole_file));
}

#endif
