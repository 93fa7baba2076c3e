// The progress line on a terminal: drawn on standard error once the work has lasted a second,
// erased before the output and before an error message, which may go to the same terminal, and
// never written when standard error is a pipe. The input is fed slowly, so that reading lasts.

#include "support/bwt_program.h"
#include "support/case_name.h"
#include "support/reference_bwt.h"
#include "support/words.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Output = ChildSetup::Output;

constexpr std::size_t piece_size = 32;
constexpr std::chrono::milliseconds piece_interval = 100ms;

// Starts `setup` and sends it `input` one piece every piece_interval until the terminal has
// shown `shown` or the input is all sent, then sends the rest at once and waits for the end.
ChildResult feed_slowly(const ChildSetup& setup, std::string_view input, std::string_view shown)
{
    Child child(setup);
    while (!input.empty() && !child.wait_for_terminal(shown, piece_interval)) {
        const std::string_view piece = input.substr(0, piece_size);
        if (!child.write_input(piece, hang_guard)) {
            break;
        }
        input.remove_prefix(piece.size());
    }
    child.write_input(input, hang_guard);
    return child.finish(hang_guard);
}

// The lines a terminal shows once it has received `bytes`, without their trailing spaces; the
// last is the line the cursor is on. A carriage return goes back to the start of the line, and
// what follows it overwrites what stood there.
std::vector<std::string> screen(std::string_view bytes)
{
    std::vector<std::string> lines{""};
    std::size_t column = 0;
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') {
            column = 0;
            if (c == '\n') {
                lines.emplace_back();
            }
            continue;
        }
        std::string& line = lines.back();
        if (column == line.size()) {
            line += c;
        } else {
            line[column] = c;
        }
        ++column;
    }
    for (std::string& line : lines) {
        line.erase(line.find_last_not_of(' ') + 1);
    }
    return lines;
}

std::string letters(std::size_t length)
{
    std::mt19937 rng(11);
    return random_word(rng, length, 26, 'a');
}

struct TerminalRun {
    const char* name;
    Program program;
    Output output; // Output::terminal: on the terminal standard error is on
    std::string input;
    std::string later_phase; // how the line begins after reading
    int exit_status;
    std::string out;                 // standard output, when it is a pipe
    std::vector<std::string> screen; // what the terminal shows at the end
};

void PrintTo(const TerminalRun& run, std::ostream* out)
{
    *out << run.name;
}

std::vector<TerminalRun> terminal_runs()
{
    // Long enough that the line shows before the input runs out, on a slow machine too.
    const std::string word = letters(200 * piece_size);
    const std::string transform = reference_bwt(word);
    const std::string least = reference_least_rotation(word).rotation;
    const std::string no_transform = std::string(word.size(), 'a') + "b";
    const std::string rejected = "unbwt: not the transform of any word";
    return {
        {"bwt_output_on_a_pipe",
         Program::bwt,
         Output::pipe,
         word + "\n",
         "bwt: sorting ",
         0,
         transform + "\n",
         {""}},
        {"bwt_output_on_the_terminal",
         Program::bwt,
         Output::terminal,
         word + "\n",
         "bwt: sorting ",
         0,
         "",
         {transform, ""}},
        {"unbwt_output_on_the_terminal",
         Program::unbwt,
         Output::terminal,
         transform + "\n",
         "unbwt: inverting ",
         0,
         "",
         {least, ""}},
        {"unbwt_error_after_the_line",
         Program::unbwt,
         Output::pipe,
         no_transform + "\n",
         "unbwt: inverting ",
         1,
         "",
         {rejected, ""}},
    };
}

class ProgressLine : public testing::TestWithParam<TerminalRun> {};

TEST_P(ProgressLine, ShownWhileWorkingAndErasedBeforeWhatFollows)
{
    if (testing_windows_program()) {
        GTEST_SKIP() << "pseudo-terminals are a Linux test's";
    }
    const TerminalRun& run = GetParam();
    ChildSetup setup = program_setup(run.program);
    setup.errors_on_terminal = true;
    setup.output = run.output;
    const std::string reading = program_name(run.program) + ": reading ";
    const ChildResult result = feed_slowly(setup, run.input, reading);

    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, run.exit_status);
    EXPECT_EQ(result.out, run.out);
    EXPECT_NE(result.terminal.find(reading), std::string::npos) << printable(result.terminal);
    EXPECT_NE(result.terminal.find(run.later_phase), std::string::npos)
        << printable(result.terminal);
    EXPECT_EQ(screen(result.terminal), run.screen) << printable(result.terminal);
}

INSTANTIATE_TEST_SUITE_P(Cli, ProgressLine, testing::ValuesIn(terminal_runs()), CaseName());

// Scripts and pipes see what they always saw: nothing on standard error, however long the work.
TEST(ProgressLine, NeverOnAPipe)
{
    // Fed in some twenty pieces, two seconds.
    const std::string word = letters(20 * piece_size);
    const std::string transform = reference_bwt(word);
    struct Run {
        Program program;
        std::string input;
        std::string output;
    };
    for (const Run& run :
         {Run{Program::bwt, word, transform},
          Run{Program::unbwt, transform, reference_least_rotation(word).rotation}}) {
        const ChildResult result = feed_slowly(program_setup(run.program), run.input + "\n",
                                               program_name(run.program) + ": reading ");
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.out, run.output + line_end()) << printable(run.input);
        EXPECT_EQ(result.err, "");
    }
}

} // namespace
