/*
 * Turns a Program value into a command line and runs it to its end: the command is built first,
 * then a Child is started, fed and collected. The environment is read on each call, so a changed
 * variable takes effect at the next run.
 */
#include "bwt_program.h"

#include <cstdlib>
#include <sstream>

std::string program_name(Program program)
{
    return program == Program::bwt ? "bwt" : "unbwt";
}

std::vector<std::string> program_command(Program program)
{
    const bool bwt = program == Program::bwt;
    const char* command = std::getenv(bwt ? "BWT_COMMAND" : "UNBWT_COMMAND");
    // An empty variable counts as unset. Quotes have no meaning in the split below, so a path with
    // spaces would become several words.
    if (command == nullptr || *command == '\0') {
        return {bwt ? BWT_EXECUTABLE : UNBWT_EXECUTABLE};
    }
    std::vector<std::string> words;
    std::istringstream split(command);
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    return words;
}

ChildSetup program_setup(Program program)
{
    ChildSetup setup;
    setup.command = program_command(program);
    return setup;
}

bool testing_windows_program()
{
    const char* target = std::getenv("BWT_TARGET");
    return target != nullptr && std::string_view(target) == "windows";
}

std::string line_end()
{
    return testing_windows_program() ? "\r\n" : "\n";
}

ChildResult run_program(Program program, std::string_view input, ChildSetup setup,
                        const std::vector<std::string>& args)
{
    setup.command = program_command(program);
    setup.command.insert(setup.command.end(), args.begin(), args.end());
    Child child(setup);
    if (setup.input == ChildSetup::Input::pipe) {
        // Writing and finishing each get a fresh hang_guard.
        child.write_input(input, hang_guard);
    }
    return child.finish(hang_guard);
}
