// The programs under test: how to start them and what line end they write.
#pragma once

#include "child_process.h"

#include <string>
#include <string_view>
#include <vector>

// Generous guard against a hang; never a measure of speed.
inline constexpr Child::Seconds hang_guard{120};

enum class Program { bwt, unbwt };

// The program's name, with which its messages begin: "bwt" or "unbwt".
std::string program_name(Program program);

// The command that runs the program under test: $BWT_COMMAND (for bwt) or $UNBWT_COMMAND (for
// unbwt) split at spaces when set (for example "wine build-windows/bwt.exe"), else the
// executable built beside the tests.
std::vector<std::string> program_command(Program program);

// A setup whose command runs the program, with the defaults of ChildSetup.
ChildSetup program_setup(Program program);

// True when $BWT_TARGET is "windows": the programs write CR LF and read in text mode.
bool testing_windows_program();

// The line end the programs under test write.
std::string line_end();

// Runs the program with `setup` (whose command is replaced by program_command() followed by
// `args`), writes `input` to it when its input is a pipe, and returns how it ended.
ChildResult run_program(Program program, std::string_view input, ChildSetup setup = {},
                        const std::vector<std::string>& args = {});
