// The inverse of the plain cyclic Burrows-Wheeler transform: from the last column of the sorted
// table of a word's rotations back to the least of those rotations.
#pragma once

#include <cstddef>
#include <string>

// The longest transform inverse_bwt() accepts: rows of the table are numbered with 32-bit
// integers.
inline constexpr std::size_t inverse_bwt_max_length = 2147483647;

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
// Assumes text.size() <= inverse_bwt_max_length. Linear time. Uses the text's own storage, one
// array of text.size() 32-bit entries, and at most a few MiB besides: about 5 bytes per byte.
// Throws std::bad_alloc when that memory cannot be had; `text` is then unchanged.
bool inverse_bwt(std::string& text);
