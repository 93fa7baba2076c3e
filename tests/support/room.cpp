/*
 * Measures the memory and disk the machine has free and puts any shortfall against a test's needs
 * into one message, which stays empty when there is room. Sizes are compared in bytes and become
 * GiB just for the message.
 */
#include "support/room.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace {

constexpr double gib = 1024.0 * 1024.0 * 1024.0;

std::uint64_t available_memory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    // A line is read as three fields: "MemAvailable: 2048 kB" gives 2048 * 1024 = 2097152 bytes.
    while (meminfo >> key >> kib >> unit) {
        if (key == "MemAvailable:") {
            return kib * 1024;
        }
    }
    // Without the file or the entry, 0 makes room_lacking() report any nonzero need as unmet.
    return 0;
}

std::string in_gib(std::uint64_t bytes)
{
    std::ostringstream out;
    out.precision(1);
    out << std::fixed << static_cast<double>(bytes) / gib << " GiB";
    return out.str();
}

} // namespace

std::string room_lacking(std::uint64_t memory, std::uint64_t disk)
{
    std::string lacking;
    const std::uint64_t have_memory = available_memory();
    if (have_memory < memory) {
        lacking = "needs " + in_gib(memory) + " of memory, the machine has " + in_gib(have_memory) +
                  " available";
    }
    if (disk > 0) {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        const std::uint64_t have_disk = std::filesystem::space(folder, error).available;
        if (have_disk < disk) {
            // After a memory shortfall the sentence goes on with "; and ", so "needs" appears
            // once.
            lacking += (lacking.empty() ? "needs " : "; and ") + in_gib(disk) + " of disk under " +
                       folder.string() + ", which has " + in_gib(have_disk) + " free";
        }
    }
    return lacking;
}

bool huge_tests_required()
{
    const char* const setting = std::getenv("BWT_HUGE_TESTS");
    return setting != nullptr && std::string_view(setting) == "required";
}
