// The inverse of the plain cyclic Burrows-Wheeler transform: from the last column of the sorted
// table of a word's rotations back to the least of those rotations.
#pragma once

#include "progress_report.h"

#include <cstddef>
#include <cstdint>
#include <string>

class ThreadTeam;

// How inverse_bwt() numbers the rows of the table, narrowest first. It takes the narrowest form
// that holds the text's length and is no narrower than the one asked for; asking for a wider
// form than the length needs is for tests, which reach the wide forms on short texts that way.
enum class InverseBwtRows {
    marked_32, // 32-bit rows whose top bit marks where the walks start: below 2^31 bytes
    full_32,   // 32-bit rows, the walks' starts worked out from the row: below 2^32 bytes
    wide_64,   // 64-bit rows: any length
};

struct InverseBwtSettings {
    // The most bytes the inverse may allocate besides the text, as inverse_bwt_memory() counts
    // them: a text that needs more is refused before anything is allocated.
    std::uint64_t memory_limit = UINT64_MAX;
    InverseBwtRows narrowest_rows = InverseBwtRows::marked_32;
    // The row of the sorted table whose rotation the text is replaced by; below the length.
    std::size_t row = 0;
    // The threads the inverse uses: 0 for bwt_threads() of the length, at most most_threads.
    unsigned threads = 0;
    unsigned most_threads = UINT32_MAX;
    // The rows between the starts of the walks' pieces: 0 for the programs' spacing, which
    // grows with the length. Tests set it, and the threads, to run many pieces on many threads
    // on short texts; an even spacing is taken as the odd number after it.
    std::size_t piece_spacing = 0;
    // Threads lent for the call, or null: where set, the inverse runs on up to `threads` of
    // them instead of starting its own, as callers that make many short calls do.
    ThreadTeam* team = nullptr;
    // Told the share of the work done; where it throws, the text is given back as it was.
    ProgressReport report = {};
};

// The most bytes inverse_bwt() allocates for a text of n bytes with `settings`: the row array,
// the walks' tables and each thread's room to write in.
std::uint64_t inverse_bwt_memory(std::size_t n, const InverseBwtSettings& settings = {});

// Decides whether text[0..n) is the plain cyclic transform of some word (the last column of the
// sorted table of the word's rotations, with no end marker and no row index) and, when it is,
// replaces it by that word's rotation at row settings.row of the table (row 0, the least
// rotation, by default), of the same length. The transform fixes the word only up to rotation,
// so the rows stand for all of them. Bytes compare as unsigned values; the empty text is the
// transform of the empty word.
//
// A text is such a transform exactly when the permutation that sorts it stably splits into
// cycles that all spell the same primitive root: one cycle for a primitive word, k equal cycles
// for a word that is k copies of its root.
//
// Returns true when the text was a transform and has been replaced. Returns false when no word
// has it as its transform; the text is then unchanged.
//
// Any length. Linear time. Uses the text's own storage, one array of n rows of 4 bytes (8 bytes
// from 2^32 bytes on), and a few MiB besides: about 5 bytes per byte, 9 from 2^32 on. Throws
// std::bad_alloc where inverse_bwt_memory(n, settings) passes settings.memory_limit, before
// allocating any of it, or where the memory cannot be had; a thread that cannot be started
// means fewer threads. On any exception, that and what settings.report throws, the text is as
// it was. Every thread count gives the same answer.
bool inverse_bwt(unsigned char* text, std::size_t n, const InverseBwtSettings& settings);

// The same on a string's bytes.
bool inverse_bwt(std::string& text, const InverseBwtSettings& settings = {});
