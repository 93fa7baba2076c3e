// The Burrows-Wheeler transform of a word's cyclic rotations, for words of any length, without
// building the table of rotations.
#pragma once

#include "progress_report.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

struct BwtSettings {
    // The most bytes the transform's allocations may hold at once, as cyclic_bwt_memory()
    // counts them: a sort that needs more is refused before anything is allocated.
    std::uint64_t memory_limit = std::numeric_limits<std::uint64_t>::max();
    // The threads the sort uses: 0 for bwt_threads(). Tests set it, and `block` (the slots in a
    // block of parallel work, a multiple of 64), to run the parallel paths on short words.
    unsigned threads = 0;
    std::size_t block = std::size_t{1} << 16;
    // Where threads is 0, the most threads bwt_threads() may give.
    unsigned most_threads = std::numeric_limits<unsigned>::max();
    // Told the share of the sort done; where it throws, the word is given back as it was.
    ProgressReport report = {};
};

// The most bytes that cyclic_bwt() allocates for a word whose primitive root has `root_length`
// bytes, with the threads and blocks of `settings`: the suffix array, of 32-bit entries with a
// bit vector of flags from 2^31 bytes on, or of 64-bit entries from 2^32 bytes on, and the
// sorter's tables. No less for a longer root.
std::uint64_t cyclic_bwt_memory(std::uint64_t root_length, const BwtSettings& settings = {});

// Replaces word[0..n) by the last column of the sorted table of its cyclic rotations: the plain
// transform, with no end marker and no row index, of the same length as the word. Words of any
// length; the work is on the word's primitive root, so a power of a short root costs little.
// Where `row` is not null, stores there the row of the table that holds the word itself (the
// first of equal rows), which the sort notes as it places that rotation.
//
// Uses the word's own storage and cyclic_bwt_memory() of the root's length: about 5 bytes per
// input byte in all for words under 2^32 bytes, 9 beyond. Throws std::bad_alloc when that
// passes settings.memory_limit, before anything is allocated, or when memory cannot be had; a
// thread that cannot be started means fewer threads. On any exception, that and what
// settings.report throws, the word is as it was.
void cyclic_bwt(unsigned char* word, std::size_t n, const BwtSettings& settings,
                std::size_t* row = nullptr);

// The same on a string's bytes.
void cyclic_bwt(std::string& word, const BwtSettings& settings = {});
