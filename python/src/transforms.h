// The module's functions, as Python calls them: each reads its arguments, runs one call of the
// C library and gives back its result. module.cpp binds them with their docstrings.
#pragma once

#include <pybind11/pybind11.h>

// The transform of data's bytes, as new bytes.
pybind11::bytes transform(pybind11::handle data, pybind11::handle threads,
                          pybind11::handle memory_limit, pybind11::handle progress);

// The transform of data's bytes as new bytes, and the row that holds the word.
pybind11::tuple transform_row(pybind11::handle data, pybind11::handle threads,
                              pybind11::handle memory_limit, pybind11::handle progress);

// The least rotation (row None) or the rotation at `row` of the word whose transform is data.
pybind11::bytes inverse(pybind11::handle data, pybind11::handle row, pybind11::handle threads,
                        pybind11::handle memory_limit, pybind11::handle progress);

// Replaces buffer's bytes by their transform; returns the row that holds the word.
pybind11::int_ transform_into(pybind11::handle buffer, pybind11::handle threads,
                              pybind11::handle memory_limit, pybind11::handle progress);

// Replaces buffer's bytes by the rotation at `row` (None for the least) of their inverse.
void inverse_into(pybind11::handle buffer, pybind11::handle row, pybind11::handle threads,
                  pybind11::handle memory_limit, pybind11::handle progress);

// The most bytes that a transform of n bytes allocates.
pybind11::int_ transform_memory(pybind11::handle n, pybind11::handle threads);

// The most bytes that an inverse of n bytes allocates.
pybind11::int_ inverse_memory(pybind11::handle n, pybind11::handle threads);
