// Python ints read as the C library's counts and rows, with the errors Python's own functions
// give: TypeError for what is not an int, ValueError for a negative count or a row out of
// range, OverflowError for a count too large for its C type.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <optional>

// `value` (an int, or an object with __index__) as a count from 0 to `most`; `name` is the
// argument's, for the messages.
std::uint64_t count_argument(pybind11::handle value, const char* name, std::uint64_t most);

// `row` as a row of a table of n rows: nullopt for None, ValueError for an int outside [0, n).
std::optional<std::size_t> row_argument(pybind11::handle row, std::size_t n);
