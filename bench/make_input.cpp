// make_input KIND LENGTH: writes a benchmark word of LENGTH bytes to standard output.
#include "inputs.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_input KIND LENGTH\n";
        return 2;
    }
    try {
        const std::string word = make_input(argv[1], std::stoull(argv[2]));
        std::cout.write(word.data(), static_cast<std::streamsize>(word.size()));
        std::cout.flush();
    } catch (const std::exception& error) {
        std::cerr << "make_input: " << error.what() << '\n';
        return 1;
    }
    return std::cout ? 0 : 1;
}
