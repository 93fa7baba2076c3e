#include "bwt_program.h"

#include <cstdlib>
#include <sstream>

std::vector<std::string> bwt_command()
{
    const char* command = std::getenv("BWT_COMMAND");
    if (command == nullptr || *command == '\0') {
        return {BWT_EXECUTABLE};
    }
    std::vector<std::string> words;
    std::istringstream split(command);
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    return words;
}

ChildSetup bwt_setup()
{
    ChildSetup setup;
    setup.command = bwt_command();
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

ChildResult run_bwt(std::string_view input, ChildSetup setup, const std::vector<std::string>& args)
{
    setup.command = bwt_command();
    setup.command.insert(setup.command.end(), args.begin(), args.end());
    Child child(setup);
    if (setup.input == ChildSetup::Input::pipe) {
        child.write_input(input, hang_guard);
    }
    return child.finish(hang_guard);
}
