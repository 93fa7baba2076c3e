// The bwt and unbwt executables, run as filters: their output, status and messages for the
// inputs a user meets. $BWT_COMMAND, $UNBWT_COMMAND and $BWT_TARGET point the same cases at
// another build of the programs (see support/bwt_program.h).

#include "cyclic_bwt.h"
#include "support/bwt_program.h"
#include "support/case_name.h"
#include "support/reference_bwt.h"
#include "support/words.h"
#include "support/worked_examples.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct Filtering {
    std::string name;
    std::string input;
    std::string output; // without the line end
    std::vector<std::string> args = {};
    Program program = Program::bwt;
};

void PrintTo(const Filtering& test_case, std::ostream* out)
{
    *out << test_case.name;
}

class Filters : public testing::TestWithParam<Filtering> {};

TEST_P(Filters, WritesResultAsOneLine)
{
    const ChildResult result =
        run_program(GetParam().program, GetParam().input, {}, GetParam().args);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, GetParam().output + line_end()) << printable(GetParam().input);
    EXPECT_EQ(result.err, "");
}

// Random letters and digits.
std::string letters_and_digits(std::size_t length)
{
    std::mt19937 rng(42);
    return random_word(rng, length, 75, '0');
}

std::string bytes_256()
{
    std::string word;
    for (int i = 0; i < 256; ++i) {
        word += static_cast<char>(' ' + 1 + (i * 37) % 94);
    }
    return word;
}

// `root` repeated `copies` times and rotated left by `shift`, and its transform: each byte of
// the root's transform `copies` times in a row.
Filtering rotated_power(const char* name, const std::string& root, std::size_t copies,
                        std::size_t shift)
{
    const std::string power = repeated(root, copies);
    std::string transform;
    for (const char byte : reference_bwt(root)) {
        transform.append(copies, byte);
    }
    return {name, power.substr(shift) + power.substr(0, shift) + "\n", transform};
}

// A byte that is not white space, inside a word; 0x1A is not among them, since a Windows
// text-mode stream reads it as the end of input.
Filtering inside_word(const char* name, char byte)
{
    const std::string word = std::string("ab") + byte + "c";
    return {name, word + "\n", reference_bwt(word)};
}

std::vector<Filtering> filter_cases()
{
    std::vector<Filtering> cases;
    for (const WorkedExample& example : worked_examples()) {
        cases.push_back({example.name, example.word + "\n", example.transform});
    }
    const std::vector<Filtering> on_the_command_line = {
        Filtering{"empty_input", "", ""},
        Filtering{"white_space_only", " \t\n\v\f\r ", ""},
        Filtering{"first_word_only", "  hello world\n", "hoell"},
        Filtering{"no_line_end_after_word", "banana", "nnbaaa"},
        Filtering{"ends_at_space", " banana xyz", "nnbaaa"},
        Filtering{"ends_at_tab", "\tbanana\txyz", "nnbaaa"},
        Filtering{"ends_at_line_feed", "\nbanana\nxyz", "nnbaaa"},
        Filtering{"ends_at_vertical_tab", "\vbanana\vxyz", "nnbaaa"},
        Filtering{"ends_at_form_feed", "\fbanana\fxyz", "nnbaaa"},
        Filtering{"ends_at_carriage_return", "\rbanana\rxyz", "nnbaaa"},
        Filtering{"crlf_line_end", "banana\r\n", "nnbaaa"},
        inside_word("nul_in_word", '\x00'),
        inside_word("byte_1c_in_word", '\x1C'),
        inside_word("byte_1d_in_word", '\x1D'),
        inside_word("byte_1e_in_word", '\x1E'),
        inside_word("byte_1f_in_word", '\x1F'),
        inside_word("byte_7f_in_word", '\x7F'),
        inside_word("byte_85_in_word", '\x85'),
        inside_word("byte_a0_in_word", '\xA0'),
        inside_word("byte_ff_in_word", '\xFF'),
        inside_word("backspace_in_word", '\x08'),
        Filtering{"word_of_256_bytes", bytes_256() + "\n", reference_bwt(bytes_256())},
        Filtering{"word_of_257_bytes", bytes_256() + "~\n", reference_bwt(bytes_256() + "~")},
        Filtering{"word_of_100000_bytes", letters_and_digits(100000) + "\n",
                  reference_bwt(letters_and_digits(100000))},
        // From 2^20 bytes the least-rotation search runs on every CPU the process has.
        Filtering{"word_of_2_to_the_20_bytes", letters_and_digits((1 << 20) + 1) + "\n",
                  reference_bwt(letters_and_digits((1 << 20) + 1))},
        rotated_power("power_of_2_to_the_20_bytes", letters_and_digits(1000), 1100, 4321),
        Filtering{"arguments_ignored", "banana\n", "nnbaaa", {"-x", "--help", "no-such-file"}},
    };
    cases.insert(cases.end(), on_the_command_line.begin(), on_the_command_line.end());
    return cases;
}

// unbwt gives back the least rotation of the word whose transform it reads.
Filtering inverse(const std::string& name, const std::string& word)
{
    return {"unbwt_" + name,
            reference_bwt(word) + "\n",
            reference_least_rotation(word).rotation,
            {},
            Program::unbwt};
}

std::vector<Filtering> unbwt_cases()
{
    std::vector<Filtering> cases;
    for (const WorkedExample& example : worked_examples()) {
        cases.push_back(inverse(example.name, example.word));
    }
    const std::vector<Filtering> on_the_command_line = {
        inverse("power_of_a_long_root", repeated("abracadabra", 7)),
        inverse("word_of_100000_bytes", letters_and_digits(100000)),
        Filtering{"unbwt_empty_input", "", "", {}, Program::unbwt},
        Filtering{"unbwt_white_space_only", " \t\n\v\f\r ", "", {}, Program::unbwt},
        Filtering{"unbwt_first_word_only", "  nnbaaa xyz\n", "abanan", {}, Program::unbwt},
        Filtering{"unbwt_no_line_end_after_word", "nnbaaa", "abanan", {}, Program::unbwt},
        Filtering{"unbwt_arguments_ignored",
                  "nnbaaa\n",
                  "abanan",
                  {"-x", "--help", "no-such-file"},
                  Program::unbwt},
    };
    cases.insert(cases.end(), on_the_command_line.begin(), on_the_command_line.end());
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cli, Filters, testing::ValuesIn(filter_cases()), CaseName());
INSTANTIATE_TEST_SUITE_P(UnbwtCli, Filters, testing::ValuesIn(unbwt_cases()), CaseName());

// Ctrl-Z inside a word: part of the word on Linux, the end of input in Windows text mode.
TEST(Cli, CtrlZ)
{
    const ChildResult result = run_program(Program::bwt, "ab\x1A"
                                                         "c\n");
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 0);
    if (testing_windows_program()) {
        EXPECT_EQ(result.out, "ba" + line_end());
    } else {
        EXPECT_EQ(result.out, reference_bwt("ab\x1A"
                                            "c") +
                                  line_end());
    }
}

// Typed at a terminal: the line is answered while the input stays open.
TEST(Cli, AnswersBeforeEndOfInput)
{
    struct Answer {
        Program program;
        std::string line;
        std::string expected;
    };
    for (const Answer& answer : {Answer{Program::bwt, "banana\n", "nnbaaa"},
                                 Answer{Program::unbwt, "nnbaaa\n", "abanan"}}) {
        Child child(program_setup(answer.program));
        ASSERT_TRUE(child.write_input(answer.line, hang_guard));
        const std::string expected = answer.expected + line_end();
        EXPECT_EQ(child.read_output(expected.size(), hang_guard), expected);
        const ChildResult result = child.finish(hang_guard);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_status, 0);
    }
}

// For words of 1 to 300 bytes the table route and the in-place route must agree; the
// executable takes the table route up to 256 bytes.
TEST(Cli, TableRouteMatchesInPlaceTransform)
{
    std::vector<char> word_bytes;
    for (int byte = 0; byte < 256; ++byte) {
        const bool white = byte == ' ' || (byte >= '\t' && byte <= '\r');
        if (!white && byte != 0x1A) {
            word_bytes.push_back(static_cast<char>(byte));
        }
    }
    std::mt19937 rng(7);
    // A Windows program under wine takes tens of milliseconds to start: sample the lengths.
    const std::size_t step = testing_windows_program() ? 7 : 1;
    for (std::size_t length = 1; length <= 300; length += step) {
        for (const std::size_t alphabet : {std::size_t{2}, std::size_t{5}, word_bytes.size()}) {
            std::string word = random_word(rng, length, static_cast<unsigned>(alphabet));
            for (char& c : word) {
                c = word_bytes[static_cast<unsigned char>(c)];
            }
            std::string expected = word;
            cyclic_bwt(expected);
            const ChildResult result = run_program(Program::bwt, word);
            ASSERT_EQ(result.out, expected + line_end()) << printable(word);
            ASSERT_EQ(result.exit_status, 0);
        }
    }
}

} // namespace
