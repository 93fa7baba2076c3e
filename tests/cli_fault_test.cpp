// The bwt executable under the failures a real system meets: unreadable or closed input,
// unwritable output, a reader that goes away, too little memory, a word past the limit. Each
// failure must give one line on standard error, status 1, and nothing partial on standard output.

#include "support/bwt_program.h"
#include "support/case_name.h"
#include "support/words.h"

#include <gtest/gtest.h>

#include <csignal>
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
    Input input;
    Output output;
    std::string word;
    std::string message; // how standard error begins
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
    expect_failure(run_bwt(GetParam().word, setup), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Faults,
    testing::Values(
        Fault{"input_is_a_directory", Input::file, Output::pipe, "", "bwt: read error: ", "/"},
        Fault{"input_closed", Input::closed, Output::pipe, "", "bwt: read error: "},
        Fault{"output_full_short_word", Input::pipe, Output::full, "banana\n",
              "bwt: write error: "},
        Fault{"output_full_long_word", Input::pipe, Output::full, letters(100000),
              "bwt: write error: "},
        Fault{"output_full_empty_word", Input::pipe, Output::full, "\n", "bwt: write error: "},
        Fault{"output_closed", Input::pipe, Output::closed, "banana\n", "bwt: write error: "}),
    CaseName());

// A reader that takes one byte and goes away, as `bwt | head -c 1` does. The word is periodic,
// so that the time goes into writing it.
TEST(Cli, ReaderGoesAway)
{
    const std::string word = repeated("ab", 25'000'000) + "\n";
    // Windows has no SIGPIPE: there the failed write is always reported.
    const bool windows = testing_windows_program();
    for (const bool ignore_sigpipe : {windows, true}) {
        ChildSetup setup = bwt_setup();
        setup.ignore_sigpipe = ignore_sigpipe;
        Child child(setup);
        ASSERT_TRUE(child.write_input(word, hang_guard));
        const ChildResult result = child.finish(hang_guard, 1);
        ASSERT_FALSE(result.timed_out);
        EXPECT_EQ(result.out.size(), 1u);
        if (ignore_sigpipe) {
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_EQ(result.err.rfind("bwt: write error: ", 0), 0u) << result.err;
        } else {
            EXPECT_EQ(result.signal, SIGPIPE);
            EXPECT_EQ(result.err, "");
        }
    }
}

// Address-space limits: the word itself, or the suffix array after it, does not fit.
TEST(MemoryLimit, OutOfMemoryIsReported)
{
    if (testing_windows_program()) {
        GTEST_SKIP() << "address-space limits are set on Linux processes";
    }
    struct Limit {
        std::size_t word_length;
        std::size_t address_space;
    };
    for (const Limit limit : {Limit{100'000'000, 64u << 20}, Limit{50'000'000, 256u << 20}}) {
        ChildSetup setup;
        setup.address_space_limit = limit.address_space;
        expect_failure(run_bwt(letters(limit.word_length), setup), "bwt: out of memory");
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

// The longest word: a^(n-1) b is its own least rotation, and its transform is b a^(n-1).
TEST(HugeWord, LongestWordIsTransformed)
{
    if (testing_windows_program()) {
        GTEST_SKIP() << "a 32-bit program runs out of memory first";
    }
    Child child(bwt_setup());
    ASSERT_TRUE(write_run(child, 'a', longest_word - 1));
    ASSERT_TRUE(child.write_input("b\n", hang_guard));
    const ChildResult result = child.finish(hang_guard * 10);
    ASSERT_FALSE(result.timed_out);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    ASSERT_EQ(result.out.size(), longest_word + line_end().size());
    EXPECT_EQ(result.out[0], 'b');
    EXPECT_EQ(result.out.find_first_not_of('a', 1), longest_word);
    EXPECT_EQ(result.out.substr(longest_word), line_end());
}

// One byte more is refused as soon as it arrives, while the input is still open.
TEST(HugeWord, LongerWordIsRefusedWithoutReadingOn)
{
    if (testing_windows_program()) {
        GTEST_SKIP() << "a 32-bit program runs out of memory first";
    }
    Child child(bwt_setup());
    ASSERT_TRUE(write_run(child, 'a', longest_word + 1));
    // The program must stop reading and end: more input finds no reader.
    EXPECT_FALSE(write_run(child, 'a', std::size_t{1} << 32));
    expect_failure(child.finish(hang_guard), "bwt: word longer than 2147483647 bytes");
}

// A 32-bit process cannot hold a word of 1.5 GB; a 64-bit one transforms it.
TEST(HugeWord, PastWhatWindowsMemoryHoldsIsOutOfMemory)
{
    if (!testing_windows_program()) {
        GTEST_SKIP() << "only a 32-bit program runs out of address space here";
    }
    Child child(bwt_setup());
    write_run(child, 'a', 1'500'000'000);
    expect_failure(child.finish(hang_guard), "bwt: out of memory");
}

} // namespace
