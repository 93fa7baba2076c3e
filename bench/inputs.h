// Words for benchmarks, made from a seeded generator so that every run measures the same bytes.
// None holds a white-space byte, so each is one word to the filter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The kinds of input, by the names the scripts use: "dna", "random", "english", "fibonacci",
// "periodic", "one-byte".
const std::vector<std::string_view>& input_kinds();

// A word of `length` bytes of the given kind. Throws std::invalid_argument for an unknown kind.
std::string make_input(std::string_view kind, std::size_t length);
