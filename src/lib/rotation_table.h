// The transform of a short word by sorting the table of its rotations, each a full copy.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest word the table holds.
inline constexpr std::size_t rotation_table_entries = 256;

// The most bytes rotation_table_bwt() allocates for a word of n bytes, n <= 256.
std::uint64_t rotation_table_memory(std::size_t n);

// Writes to last_column[0..n) the last column of the sorted table of the rotations of
// word[0..n), n <= rotation_table_entries, and returns the row of the table that holds the word
// itself (the first of equal rows). `last_column` may be `word`: the table is built and sorted
// before anything is written, so where an allocation throws std::bad_alloc nothing has been.
std::size_t rotation_table_bwt(const unsigned char* word, std::size_t n,
                               unsigned char* last_column);
