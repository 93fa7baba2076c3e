// Words past 2 GiB through the programs, from files to files: a DNA word of 2^31 + 2^20 bytes
// transformed and inverted back, and a power of a 3-byte root past 2^32 bytes. Each needs
// gigabytes of memory and of disk, and minutes; the programs' peak memory is printed.

#include "support/bwt_program.h"
#include "support/room.h"
#include "support/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed with what it holds.
class ScratchFolder {
  public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "genome-length-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() { fs::remove_all(path_); }

    fs::path operator/(const char* name) const { return path_ / name; }

  private:
    fs::path path_;
};

constexpr std::size_t chunk_size = std::size_t{1} << 24;

// Runs `program` from file `in` to file `out` and checks that it succeeded quietly. Returns
// its peak resident memory in bytes.
std::size_t run_between_files(Program program, const fs::path& in, const fs::path& out)
{
    ChildSetup setup = program_setup(program);
    setup.input = ChildSetup::Input::file;
    setup.input_file = in.string();
    setup.output = ChildSetup::Output::file;
    setup.output_file = out.string();
    const ChildResult result = Child(setup).finish(hang_guard * 30);
    EXPECT_FALSE(result.timed_out) << program_name(program);
    EXPECT_EQ(result.exit_status, 0) << program_name(program) << ": " << result.err;
    EXPECT_EQ(result.err, "") << program_name(program);
    std::cout << program_name(program) << ": " << fs::file_size(in) << " bytes in, peak memory "
              << result.peak_memory << " bytes, "
              << static_cast<double>(result.peak_memory) / static_cast<double>(fs::file_size(in))
              << " per byte\n";
    return result.peak_memory;
}

// The most a program may hold for a word of n bytes under 2^32: 5.3 bytes per byte and 16 MiB.
std::size_t memory_allowed(std::size_t n)
{
    return n / 10 * 53 + (std::size_t{16} << 20);
}

// Whether two files hold the same bytes; reports the first difference.
testing::AssertionResult same_files(const fs::path& a, const fs::path& b)
{
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    std::string x(chunk_size, '\0');
    std::string y(chunk_size, '\0');
    for (std::size_t offset = 0;; offset += chunk_size) {
        first.read(x.data(), chunk_size);
        second.read(y.data(), chunk_size);
        const auto got_x = static_cast<std::size_t>(first.gcount());
        const auto got_y = static_cast<std::size_t>(second.gcount());
        const auto differs = std::mismatch(x.begin(), x.begin() + static_cast<long>(got_x),
                                           y.begin(), y.begin() + static_cast<long>(got_y));
        if (differs.first != x.begin() + static_cast<long>(got_x) || got_x != got_y) {
            return testing::AssertionFailure()
                   << a << " and " << b << " differ at byte "
                   << offset + static_cast<std::size_t>(differs.first - x.begin());
        }
        if (got_x < chunk_size) {
            return testing::AssertionSuccess();
        }
    }
}

// Whether a file holds exactly the given runs of bytes, in order.
testing::AssertionResult file_of_runs(const fs::path& path,
                                      const std::vector<std::pair<char, std::size_t>>& runs)
{
    std::ifstream in(path, std::ios::binary);
    std::string chunk(chunk_size, '\0');
    std::size_t offset = 0;
    for (const auto& [byte, length] : runs) {
        for (std::size_t left = length; left > 0;) {
            const std::size_t now = std::min(left, chunk_size);
            in.read(chunk.data(), static_cast<std::streamsize>(now));
            const auto got = static_cast<std::size_t>(in.gcount());
            const std::size_t same = static_cast<std::size_t>(
                std::find_if(chunk.begin(), chunk.begin() + static_cast<long>(got),
                             [byte = byte](char c) { return c != byte; }) -
                chunk.begin());
            if (same < now) {
                return testing::AssertionFailure()
                       << path << " differs from the expected runs at byte " << offset + same;
            }
            offset += now;
            left -= now;
        }
    }
    if (in.peek() != std::ifstream::traits_type::eof()) {
        return testing::AssertionFailure() << path << " goes on past byte " << offset;
    }
    return testing::AssertionSuccess();
}

// A seeded DNA-like word led by a byte that occurs nowhere else and is the smallest: the word is
// its own least rotation and primitive, so its transform is a sort of all of it, past 2^31
// bytes, and unbwt gives back the word itself.
TEST(GenomeLength, DnaWordPast2GiBIsTransformedAndInvertedBack)
{
    if (testing_windows_program()) {
        GTEST_SKIP() << "a 32-bit program holds no such word";
    }
    const std::size_t n = (std::size_t{1} << 31) + (std::size_t{1} << 20);
    // bwt's 5.125 bytes per byte beside the test's own copy of the word, and three files.
    REQUIRE_ROOM(memory_allowed(n) + n, 3 * n);
    const ScratchFolder folder;
    {
        std::mt19937 rng(20261222);
        std::ofstream(folder / "word", std::ios::binary)
            << '!' << word_with_repeats(rng, n - 1, 4, 'A', 1000) << '\n';
    }
    const std::size_t bwt_peak = run_between_files(Program::bwt, folder / "word", folder / "bwt");
    ASSERT_EQ(fs::file_size(folder / "bwt"), n + 1);
    const std::size_t unbwt_peak =
        run_between_files(Program::unbwt, folder / "bwt", folder / "back");
    EXPECT_TRUE(same_files(folder / "word", folder / "back"));
    EXPECT_LE(bwt_peak, memory_allowed(n));
    EXPECT_LE(unbwt_peak, memory_allowed(n));
}

// (abc)^k past 2^32 bytes: its rotations sort as k copies each of abc..., bca... and cab..., so
// its transform is c^k a^k b^k. Read, expanded and written without overflow, in little more
// memory than the word.
TEST(GenomeLength, PowerOfAShortRootPast4GiBIsExact)
{
    if (testing_windows_program()) {
        GTEST_SKIP() << "a 32-bit program holds no such word";
    }
    // The first multiple of 3 from 2^32 + 2^20 on.
    const std::size_t copies = ((std::size_t{1} << 32) + (std::size_t{1} << 20) + 2) / 3;
    // The word in bwt's memory, and the word and its transform on disk.
    REQUIRE_ROOM(3 * copies + (std::size_t{64} << 20), 6 * copies);
    const ScratchFolder folder;
    {
        std::string piece;
        for (std::size_t i = 0; i < chunk_size / 3; ++i) {
            piece += "abc";
        }
        std::ofstream out(folder / "word", std::ios::binary);
        for (std::size_t left = copies; left > 0;) {
            const std::size_t now = std::min(left, piece.size() / 3);
            out.write(piece.data(), static_cast<std::streamsize>(3 * now));
            left -= now;
        }
        out << '\n';
    }
    const std::size_t peak = run_between_files(Program::bwt, folder / "word", folder / "bwt");
    EXPECT_TRUE(
        file_of_runs(folder / "bwt", {{'c', copies}, {'a', copies}, {'b', copies}, {'\n', 1}}));
    EXPECT_LE(peak, 3 * copies + (std::size_t{64} << 20));
}

} // namespace
