// The memory figure: the control-group limits read from file contents the tests supply, and the
// figure of the machine the tests run on.

#include "support/case_name.h"
#include "usable_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

// The result expected when no level yields a usable limit. As the largest 64-bit value, it is
// never below a real one.
constexpr std::uint64_t no_limit = UINT64_MAX;

// One imagined file system and the limit, in bytes, that must come out of it. With max, 5000 and
// 9000 on the path from child to parent, the lowest number, 5000, is expected.
struct Groups {
    const char* name;
    std::map<std::string, std::string> files; // path and contents; any other file is missing
    std::uint64_t limit;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `Groups`.
void PrintTo(const Groups& test_case, std::ostream* out)
{
    *out << test_case.name;
    // PrintToString quotes and escapes the contents, so an empty file and one holding only white
    // space look different in a failure message.
    for (const auto& [path, contents] : test_case.files) {
        *out << "\n  " << path << ": " << testing::PrintToString(contents);
    }
}

class CgroupLimit : public testing::TestWithParam<Groups> {};

TEST_P(CgroupLimit, IsTheLowestOnThePath)
{
    const auto& files = GetParam().files;
    // An absent path gives nullopt, while a file listed with "" gives an empty string, so the
    // cases can tell a missing file from an empty one.
    const FileReader read_file = [&files](const std::string& path) -> std::optional<std::string> {
        const auto file = files.find(path);
        // The lookup compares exact text, so the function under test must spell paths as the
        // helpers below do: the group "/a/" has to lead to "/sys/fs/cgroup/a/memory.max", without
        // a doubled slash.
        if (file == files.end()) {
            return std::nullopt;
        }
        return file->second;
    };
    EXPECT_EQ(cgroup_memory_limit(read_file), GetParam().limit);
}

const char* const self = "/proc/self/cgroup";
const char* const v2 = "/sys/fs/cgroup";
const char* const v1 = "/sys/fs/cgroup/memory";

// `path` is empty for the mount's root, or starts with a slash and does not end with one.
std::string at(const char* mount, const std::string& path, const char* file)
{
    return mount + path + "/" + file;
}

std::string max_at(const std::string& path)
{
    return at(v2, path, "memory.max");
}

std::string v1_limit_at(const std::string& path)
{
    return at(v1, path, "memory.limit_in_bytes");
}

// Each line of the group file reads id:controllers:path, and an empty controller list marks a v2
// group. The v1 controller must match as a whole list item: "cpu,memory,pids" counts, "cpuset"
// does not. A number too large for 64 bits must count as no limit rather than wrap to a small one.
INSTANTIATE_TEST_SUITE_P(
    UsableMemory, CgroupLimit,
    testing::Values(
        Groups{"no_cgroup_file", {}, no_limit},
        Groups{"v2_root_without_limit_file", {{self, "0::/\n"}}, no_limit},
        Groups{"v2_max", {{self, "0::/a\n"}, {max_at("/a"), "max\n"}}, no_limit},
        Groups{"v2_own_level", {{self, "0::/a\n"}, {max_at("/a"), "1048576\n"}}, 1048576},
        Groups{"v2_parent_lower",
               {{self, "0::/a/b/c\n"},
                {max_at("/a/b/c"), "max\n"},
                {max_at("/a/b"), "5000\n"},
                {max_at("/a"), "9000\n"}},
               5000},
        Groups{"v2_child_lower",
               {{self, "0::/a/b\n"}, {max_at("/a/b"), "3000\n"}, {max_at("/a"), "9000\n"}},
               3000},
        // In a container the group's own directory is the mount's root.
        Groups{"v2_mount_root", {{self, "0::/\n"}, {max_at(""), "7000\n"}}, 7000},
        Groups{"v2_path_not_under_the_mount",
               {{self, "0::/elsewhere/x\n"}, {max_at(""), "7000\n"}},
               7000},
        Groups{"v2_trailing_slash", {{self, "0::/a/\n"}, {max_at("/a"), "4000"}}, 4000},
        Groups{"v1_own_level",
               {{self, "4:memory:/g\n"},
                {v1_limit_at("/g"), "8192\n"},
                {v1_limit_at(""), "9223372036854771712\n"}},
               8192},
        Groups{"v1_parent_lower",
               {{self, "4:memory:/g/h\n"},
                {v1_limit_at("/g/h"), "9223372036854771712\n"},
                {v1_limit_at("/g"), "6000\n"}},
               6000},
        Groups{"v1_controllers_together",
               {{self, "3:cpu,memory,pids:/g\n"}, {v1_limit_at("/g"), "2000\n"}},
               2000},
        Groups{"v1_other_controller_only",
               {{self, "3:cpuset:/g\n"}, {v1_limit_at("/g"), "2000\n"}},
               no_limit},
        Groups{"v1_and_v2_together",
               {{self, "5:cpu:/\n4:memory:/g\n0::/u\n"},
                {v1_limit_at("/g"), "6000\n"},
                {max_at("/u"), "4000\n"}},
               4000},
        Groups{"hybrid_v2_without_memory_files",
               {{self, "4:memory:/g\n1:name=systemd:/\n0::/\n"}, {v1_limit_at("/g"), "6000\n"}},
               6000},
        Groups{"missing_limit_files", {{self, "4:memory:/g\n0::/u\n"}}, no_limit},
        // None of these names a group: the root's limit is not theirs.
        Groups{"garbage_lines",
               {{self, "nonsense\n0:/u\n0::relative\n::\n"}, {max_at(""), "7000\n"}},
               no_limit},
        Groups{"garbage_limits",
               {{self, "0::/a/b/c/d/e\n"},
                {max_at("/a/b/c/d/e"), "12abc\n"},
                {max_at("/a/b/c/d"), "-5\n"},
                {max_at("/a/b/c"), ""},
                {max_at("/a/b"), "99999999999999999999999\n"},
                {max_at("/a"), " \n"}},
               no_limit},
        Groups{"number_in_white_space", {{self, "0::/a\n"}, {max_at("/a"), "  2048 \n"}}, 2048}),
    CaseName());

TEST(UsableMemory, IsAPlausibleFigureForThisMachine)
{
    const std::uint64_t usable = usable_memory();
    // 16 << 20 is 16777216 bytes, or 16 MiB, a floor low enough for ordinary machines.
    EXPECT_GE(usable, std::uint64_t{16} << 20);
#if !defined(_WIN32)
    // Both factors are widened before multiplying, since `long` may have 32 bits: 2097152 pages of
    // 4096 bytes make 8589934592.
    const auto physical = static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) *
                          static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    // Equality is allowed, for a machine where nothing lowers the figure below physical memory.
    EXPECT_LE(usable, physical);
#endif
}

} // namespace
