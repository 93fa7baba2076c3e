// Transforms worked out by hand, shared by the tests of the function and of the executable.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct WorkedExample {
    const char* name;
    std::string word; // holds no white space, so it is one word on the command line too
    std::string transform;
};

inline void PrintTo(const WorkedExample& example, std::ostream* out)
{
    *out << example.name;
}

inline const std::vector<WorkedExample>& worked_examples()
{
    static const std::vector<WorkedExample> examples = {
        {"empty", "", ""},
        {"one_byte", "x", "x"},
        // Suffix sorting without the rotation would give "annbaa" here.
        {"banana", "banana", "nnbaaa"},
        {"abracadabra", "abracadabra", "rdarcaaaabb"},
        {"mississippi", "mississippi", "pssmipissii"},
        {"one_repeated_byte", "aaaa", "aaaa"},
        {"periodic", "abab", "bbaa"},
        {"periodic_not_at_its_least_rotation", "cabcab", "ccaabb"},
        {"capitals_first", "Ba", "aB"},
        {"high_bytes_last", "ab\xE9", std::string("\xE9") + "ab"},
        {"nul_bytes", std::string("b\0a\0", 4), std::string("ba\0\0", 4)},
    };
    return examples;
}
