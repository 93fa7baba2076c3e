// The program under test: how to start it and what line end it writes.
#pragma once

#include "child_process.h"

#include <string>
#include <string_view>
#include <vector>

// Generous guard against a hang; never a measure of speed.
inline constexpr Child::Seconds hang_guard{120};

// The command that runs the program under test: $BWT_COMMAND split at spaces when set (for
// example "wine build-windows/bwt.exe"), else the executable built beside the tests.
std::vector<std::string> bwt_command();

// A setup whose command runs the program under test, with the defaults of ChildSetup.
ChildSetup bwt_setup();

// True when $BWT_TARGET is "windows": the program writes CR LF and reads in text mode.
bool testing_windows_program();

// The line end the program under test writes.
std::string line_end();

// Runs the program with `setup` (whose command is replaced by bwt_command() followed by
// `args`), writes `input` to it when its input is a pipe, and returns how it ended.
ChildResult run_bwt(std::string_view input, ChildSetup setup = {},
                    const std::vector<std::string>& args = {});
