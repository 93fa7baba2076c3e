// The inverse of the plain cyclic Burrows-Wheeler transform: from the last column of the sorted
// table of a word's rotations back to the least of those rotations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How inverse_bwt() numbers the rows of the table, narrowest first. It takes the narrowest form
// that holds the text's length and is no narrower than the one asked for; asking for a wider
// form than the length needs is for tests, which reach the wide forms on short texts that way.
enum class InverseBwtRows {
    marked_32, // 32-bit rows whose top bit marks where the walks start: below 2^31 bytes
    full_32,   // 32-bit rows, the walks' starts worked out from the row: below 2^32 bytes
    wide_64,   // 64-bit rows: any length
};

// Decides whether `text` is the plain cyclic transform of some word (the last column of the
// sorted table of the word's rotations, with no end marker and no row index) and, when it is,
// replaces it by that word's least rotation: row 0 of the table, read forward, of the same
// length. The transform fixes the word only up to rotation, so the least rotation stands for
// all of them. Bytes compare as unsigned values; the empty string is the transform of the empty
// word.
//
// A string is such a transform exactly when the permutation that sorts it stably splits into
// cycles that all spell the same primitive root: one cycle for a primitive word, k equal cycles
// for a word that is k copies of its root.
//
// Returns true when the text was a transform and has been replaced. Returns false when no word
// has it as its transform; `text` is then unchanged.
//
// Any length. Linear time. Uses the text's own storage, one array of text.size() rows of 4 bytes
// (8 bytes from 2^32 bytes on), and a few MiB besides: about 5 bytes per byte, 9 from 2^32 on.
// `memory_limit` is how many bytes it may allocate besides the text; when the rows and the rest
// would take more, it throws std::bad_alloc before allocating any of it. It also throws
// std::bad_alloc when the memory cannot be had. `text` is then unchanged.
bool inverse_bwt(std::string& text, std::size_t memory_limit = SIZE_MAX,
                 InverseBwtRows narrowest_rows = InverseBwtRows::marked_32);
