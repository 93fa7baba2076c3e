// The bwt and unbwt executables under the failures a real system meets: unreadable or closed
// input, unwritable output, a reader that goes away, too little memory; and unbwt given a text
// that is no word's transform. Each failure must give one line on standard error, status 1, and
// nothing partial on standard output.

#include "support/bwt_program.h"
#include "support/case_name.h"
#include "support/room.h"
#include "support/words.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <numeric>
#include <random>
#include <string>

namespace {

using Input = ChildSetup::Input;
using Output = ChildSetup::Output;

// A word of `length` bytes of lower-case letters, with a line end.
std::string letters(std::size_t length)
{
    std::mt19937 rng(1);
    return random_word(rng, length, 26, 'a') + "\n";
}

void expect_failure(const ChildResult& result, const std::string& message_start)
{
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind(message_start, 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
}

struct Fault {
    const char* name;
    Program program;
    Input input;
    Output output;
    std::string word;
    std::string message; // how standard error begins, after the program's name and ": "
    std::string input_file = {};
};

void PrintTo(const Fault& test_case, std::ostream* out)
{
    *out << test_case.name;
}

class Faults : public testing::TestWithParam<Fault> {};

TEST_P(Faults, ReportedAndNotSuccess)
{
    ChildSetup setup;
    setup.input = GetParam().input;
    setup.input_file = GetParam().input_file;
    setup.output = GetParam().output;
    expect_failure(run_program(GetParam().program, GetParam().word, setup),
                   program_name(GetParam().program) + ": " + GetParam().message);
}

// The transform of a^(n-1) b, which is its own least rotation: b a^(n-1), with a line end.
std::string transform_of_a_run(std::size_t length)
{
    return std::string("b").append(length - 1, 'a').append("\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Faults,
    testing::Values(
        Fault{"input_is_a_directory", Program::bwt, Input::file, Output::pipe, "",
              "read error: ", "/"},
        Fault{"input_closed", Program::bwt, Input::closed, Output::pipe, "", "read error: "},
        Fault{"output_full_short_word", Program::bwt, Input::pipe, Output::full, "banana\n",
              "write error: "},
        Fault{"output_full_long_word", Program::bwt, Input::pipe, Output::full, letters(100000),
              "write error: "},
        Fault{"output_full_empty_word", Program::bwt, Input::pipe, Output::full, "\n",
              "write error: "},
        Fault{"output_closed", Program::bwt, Input::pipe, Output::closed, "banana\n",
              "write error: "},
        Fault{"unbwt_input_is_a_directory", Program::unbwt, Input::file, Output::pipe, "",
              "read error: ", "/"},
        Fault{"unbwt_input_closed", Program::unbwt, Input::closed, Output::pipe, "",
              "read error: "},
        Fault{"unbwt_output_full_short_word", Program::unbwt, Input::pipe, Output::full, "nnbaaa\n",
              "write error: "},
        Fault{"unbwt_output_full_long_word", Program::unbwt, Input::pipe, Output::full,
              transform_of_a_run(100000), "write error: "},
        Fault{"unbwt_output_full_empty_word", Program::unbwt, Input::pipe, Output::full, "\n",
              "write error: "},
        Fault{"unbwt_output_closed", Program::unbwt, Input::pipe, Output::closed, "nnbaaa\n",
              "write error: "},
        // No word of a and b has a transform with an a before a b: their rotations sort
        // the same, whatever their last bytes.
        Fault{"unbwt_not_a_transform", Program::unbwt, Input::pipe, Output::pipe, "ab\n",
              "not the transform of any word"},
        Fault{"unbwt_long_text_not_a_transform", Program::unbwt, Input::pipe, Output::pipe,
              std::string(50000, 'a') + std::string(50000, 'b') + "\n",
              "not the transform of any word"},
        // Shaped like the transform of a square (abc abc gives ccaabb): every count even, and
        // the cycle through row 0 half as long as the text; but the rows do not pair up.
        Fault{"unbwt_shaped_like_a_square", Program::unbwt, Input::pipe, Output::pipe, "cacbab\n",
              "not the transform of any word"}),
    CaseName());

// A reader that takes one byte and goes away, as `bwt | head -c 1` does. The words are periodic,
// so that the time goes into writing them.
TEST(Cli, ReaderGoesAway)
{
    struct Run {
        Program program;
        std::string input;
    };
    // (ab)^n and its transform b^n a^n.
    const std::string ab = repeated("ab", 25'000'000) + "\n";
    const std::string transform =
        std::string(25'000'000, 'b') + std::string(25'000'000, 'a') + "\n";
    // Windows has no SIGPIPE: there the failed write is always reported.
    const bool windows = testing_windows_program();
    for (const Run& run : {Run{Program::bwt, ab}, Run{Program::unbwt, transform}}) {
        for (const bool ignore_sigpipe : {windows, true}) {
            ChildSetup setup = program_setup(run.program);
            setup.ignore_sigpipe = ignore_sigpipe;
            Child child(setup);
            ASSERT_TRUE(child.write_input(run.input, hang_guard));
            const ChildResult result = child.finish(hang_guard, 1);
            ASSERT_FALSE(result.timed_out);
            EXPECT_EQ(result.out.size(), 1u);
            if (ignore_sigpipe) {
                EXPECT_EQ(result.exit_status, 1);
                EXPECT_EQ(result.err.rfind(program_name(run.program) + ": write error: ", 0), 0u)
                    << result.err;
            } else {
                EXPECT_EQ(result.signal, SIGPIPE);
                EXPECT_EQ(result.err, "");
            }
        }
    }
}

// Address-space limits: the word itself, or the array of n 32-bit entries after it (bwt's
// suffix array, unbwt's rows), does not fit.
TEST(MemoryLimit, OutOfMemoryIsReported)
{
    if (testing_windows_program()) {
        GTEST_SKIP() << "address-space limits are set on Linux processes";
    }
    struct Limit {
        Program program;
        std::size_t word_length;
        std::size_t address_space;
    };
    for (const Limit limit :
         {Limit{Program::bwt, 100'000'000, 64u << 20}, Limit{Program::bwt, 50'000'000, 256u << 20},
          Limit{Program::unbwt, 100'000'000, 64u << 20},
          Limit{Program::unbwt, 60'000'000, 256u << 20}}) {
        ChildSetup setup;
        setup.address_space_limit = limit.address_space;
        expect_failure(run_program(limit.program, letters(limit.word_length), setup),
                       program_name(limit.program) + ": out of memory");
    }
}

constexpr std::size_t longest_word = 2147483647;

// Writes `count` bytes of `byte` to the child in large pieces; false when it stopped reading.
bool write_run(Child& child, char byte, std::size_t count)
{
    const std::string piece(1 << 24, byte);
    while (count > 0) {
        const std::size_t now = std::min(count, piece.size());
        if (!child.write_input(std::string_view(piece).substr(0, now), hang_guard)) {
            return false;
        }
        count -= now;
    }
    return true;
}

// A word of 2^31 - 1 bytes, the most a signed 32-bit index reaches: a^(n-1) b is its own least
// rotation, and its transform is b a^(n-1). bwt turns the first into the second, unbwt the second
// into the first.
TEST(HugeWord, LongestWordIsTransformed)
{
    if (testing_windows_program()) {
        GTEST_SKIP() << "a 32-bit program runs out of memory first";
    }
    // Either program's 5 bytes per byte beside the test's copy of the output.
    REQUIRE_ROOM(std::uint64_t{6} * longest_word + (std::uint64_t{64} << 20), 0);
    for (const Program program : {Program::bwt, Program::unbwt}) {
        // Where the b stands in the input; in the output it stands at the other end.
        const bool b_first = program == Program::unbwt;
        Child child(program_setup(program));
        ASSERT_TRUE(child.write_input(b_first ? "b" : "", hang_guard));
        ASSERT_TRUE(write_run(child, 'a', longest_word - 1));
        ASSERT_TRUE(child.write_input(b_first ? "\n" : "b\n", hang_guard));
        const ChildResult result = child.finish(hang_guard * 10);
        ASSERT_FALSE(result.timed_out);
        ASSERT_EQ(result.exit_status, 0) << result.err;
        ASSERT_EQ(result.out.size(), longest_word + line_end().size());
        const std::size_t b_at = b_first ? longest_word - 1 : 0;
        EXPECT_EQ(result.out.find_first_not_of('a'), b_at) << program_name(program);
        EXPECT_EQ(result.out[b_at], 'b');
        EXPECT_EQ(result.out.find_first_not_of('a', b_at + 1), longest_word);
        EXPECT_EQ(result.out.substr(longest_word), line_end());
    }
}

// unbwt past 2^31 bytes, where the rows need all 32 bits. With p + q = n and p, q coprime,
// b^q a^p is the transform of the word with a b at i exactly when (i + 1) q / n passes a whole
// number, rounded down: it is its own least rotation. Its permutation moves p rows a step, so
// the walks range over all the rows.
TEST(HugeWord, UnbwtTakesTransformsPastTwoGiB)
{
    if (testing_windows_program()) {
        GTEST_SKIP() << "a 32-bit program runs out of memory first";
    }
    const std::size_t n = (std::size_t{1} << 31) + (std::size_t{1} << 20);
    REQUIRE_ROOM(std::uint64_t{6} * n + (std::uint64_t{64} << 20), 0);
    // About n over the golden ratio squared, so that the steps land far from each other.
    std::size_t b_count = n / 1000 * 382;
    while (std::gcd(b_count, n) != 1) {
        ++b_count;
    }
    Child child(program_setup(Program::unbwt));
    ASSERT_TRUE(write_run(child, 'b', b_count));
    ASSERT_TRUE(write_run(child, 'a', n - b_count));
    ASSERT_TRUE(child.write_input("\n", hang_guard));
    const ChildResult result = child.finish(hang_guard * 10);
    ASSERT_FALSE(result.timed_out);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    ASSERT_EQ(result.out.size(), n + line_end().size());
    std::size_t first_wrong = std::string::npos;
    std::size_t remainder = 0; // i q mod n
    for (std::size_t i = 0; i < n && first_wrong == std::string::npos; ++i) {
        remainder += b_count;
        const bool b = remainder >= n;
        remainder -= b ? n : 0;
        if (result.out[i] != (b ? 'b' : 'a')) {
            first_wrong = i;
        }
    }
    EXPECT_EQ(first_wrong, std::string::npos);
    EXPECT_EQ(result.out.substr(n), line_end());
    std::cout << "unbwt on " << n << " bytes: peak memory " << result.peak_memory << " bytes, "
              << static_cast<double>(result.peak_memory) / static_cast<double>(n)
              << " bytes per byte\n";
}

// A 32-bit process cannot hold a word of 1.5 GB; a 64-bit one transforms it.
TEST(HugeWord, PastWhatWindowsMemoryHoldsIsOutOfMemory)
{
    if (!testing_windows_program()) {
        GTEST_SKIP() << "only a 32-bit program runs out of address space here";
    }
    for (const Program program : {Program::bwt, Program::unbwt}) {
        Child child(program_setup(program));
        write_run(child, 'a', 1'500'000'000);
        expect_failure(child.finish(hang_guard), program_name(program) + ": out of memory");
    }
}

} // namespace
