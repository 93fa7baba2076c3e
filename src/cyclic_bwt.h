// The Burrows-Wheeler transform of a word's cyclic rotations, for words of any length, without
// building the table of rotations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

struct BwtSettings {
    // The bytes the whole process may use, the word included: a sort that needs more is refused
    // before it allocates.
    std::uint64_t usable_memory = std::numeric_limits<std::uint64_t>::max();
    // The threads the sort may use: 0 for as many as help, given the CPUs the process may run
    // on and the root's length. Tests set it, and `block` (the slots in a block of parallel
    // work, a multiple of 64), to run the parallel paths on short words.
    unsigned threads = 0;
    std::size_t block = std::size_t{1} << 16;
};

// The bytes that cyclic_bwt() allocates for a word whose primitive root has `root_length` bytes:
// a suffix array of 32-bit entries, with a bit vector of flags from 2^31 bytes on, or of 64-bit
// entries from 2^32 bytes on. A few MiB of bucket tables besides are not counted.
std::uint64_t cyclic_bwt_workspace_bytes(std::uint64_t root_length);

// Replaces `word` by the last column of the sorted table of its cyclic rotations: the plain
// transform, with no end marker and no row index, of the same length as the word. Words of any
// length; the work is on the word's primitive root, so a power of a short root costs little.
//
// Uses the word's own storage and cyclic_bwt_workspace_bytes() of the root's length: about 5
// bytes per input byte in all for words under 2^32 bytes, 9 beyond.
// Throws std::bad_alloc, with the word unchanged, when word.size() and that workspace together
// pass settings.usable_memory; and, with the word holding one of its rotations, when the
// workspace or the sorter's tables cannot be allocated or a thread cannot be started.
void cyclic_bwt(std::string& word, const BwtSettings& settings = {});
