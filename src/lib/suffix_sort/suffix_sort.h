// The cyclic Burrows-Wheeler transform of a Lyndon word, computed by induced suffix sorting.
#pragma once

#include "progress_report.h"

#include <cstddef>
#include <cstdint>

class ThreadTeam;

namespace suffix_sort {

// The longest word whose flags the 32-bit sorter keeps in the top bit of each index; longer
// words keep them in a bit vector.
inline constexpr std::size_t max_length_with_flags_in_index = 0x7FFFFFFF;

// The longest word the 32-bit sorter accepts.
inline constexpr std::size_t max_length_32 = 0xFFFFFFFF;

// Where the 32-bit sorter keeps its flags: in the top bit of each index where the word is short
// enough (the fast form), or in a bit vector of n / 8 bytes. Tests choose the bit vector to
// exercise on short words the form that words of 2^31 bytes or more take.
enum class FlagLayout { in_index, in_bit_vector };

// The number of 64-bit words of the bit vector that a word of n bytes needs in that layout.
constexpr std::uint64_t flag_words(std::uint64_t n)
{
    return n / 64 + 1;
}

// Receives how far a sort is, as the share of it done, from 0 to 1; called at the ends of the
// sort's phases on every level of the recursion, some tens of times in all, from the sorting
// thread. For a progress display: the shares come from the phases' usual times. Where it
// throws, the sort stops and the text is given back as it was.
using ProgressReport = ::ProgressReport;

// The most bytes a level's suffix array, symbols and bucket tables may take for its scans on one
// thread to fetch nothing ahead: they then stay in the cache, where each fetch is only more
// instructions (real source code cut into blocks of 2^20 bytes, whose top level takes 5 MiB,
// one thread: 0.95 of the time of 2 MiB).
inline constexpr std::uint64_t largest_cached_level_bytes = std::uint64_t{6} << 20;

// How lyndon_bwt() runs.
struct SortOptions {
    // Called with the share done as the sort goes; the last call, with 1, comes before the
    // text is overwritten.
    ProgressReport report = {};
    // Where the 32-bit sorter's flags go; words over max_length_with_flags_in_index always take
    // the bit vector.
    FlagLayout layout = FlagLayout::in_index;
    // The threads that share the work: the induction scans over alphabets of up to 1024 symbols
    // (the bytes, and names where there are that few) where there are 3 threads or more, the
    // search for the LMS positions, the sort of LMS substrings by their keys (a packed word's,
    // and on 2 threads or more a level's of 1025 to 32768 names),
    // the naming of the substrings, the packing and copying passes, and the sorting by prefix
    // doubling of the levels with more names and at least one name per 16 positions (per 2 on
    // fewer than 3 threads). Other scans run on one.
    unsigned threads = 1;
    // The slots in each block of work: a multiple of 64, at least 64; a shared scan's rounds
    // take one block per thread. Tests set it small so that block boundaries are crossed on
    // short words.
    std::size_t block = std::size_t{1} << 16;
    // Threads lent for the sort's passes, used by this sort alone while it runs, or none: the
    // sort then starts a team of `threads` of its own and ends it on return. A caller that
    // sorts many short words keeps one team for all of them, so that no sort starts a thread
    // (AddressSanitizer keeps about 190 bytes for every thread that has ended). The passes run
    // on at most `threads` of its threads, and on fewer where the team is smaller.
    ::ThreadTeam* team = nullptr;
    // The most bytes of a level whose scans on one thread fetch nothing ahead. Tests set it to
    // 0 so that short words take the scans that fetch.
    std::uint64_t cached_level_bytes = largest_cached_level_bytes;
    // The position, below n, whose rotation's row in the sorted table lyndon_bwt() returns: the
    // final induction places that rotation once, and notes where.
    std::size_t rotation = 0;
};

// The most bytes that the buffers of one of the sort's passes take, on all threads together, for
// a word of n bytes: a quarter of a byte per byte, and 512 KiB however short the word, so that
// the sort of a compressor's block takes little beyond its workspace. A pass whose buffers would
// take more sorts in smaller pieces.
std::uint64_t pass_buffer_bytes(std::uint64_t n);

// The most bytes that lyndon_bwt() allocates besides the workspace and the bit vector of flags
// for a word of n bytes, with indices of `index_bytes` (4 or 8) bytes, on `threads` threads
// with blocks of `block` slots: the tables listed below, at their largest.
std::uint64_t table_bytes(std::uint64_t n, unsigned index_bytes, unsigned threads,
                          std::size_t block);

// Replaces the Lyndon word text[0..n) by the last column of the sorted table of its rotations:
// its cyclic transform, with no end marker, n bytes, and returns the row of that table that
// holds the rotation starting at options.rotation (0 for n < 2).
//
// `text`: n bytes, read (packed in place first where the word has at most 16 distinct bytes) and
// then overwritten with the transform. Assumes the word is a Lyndon word (strictly smaller than
// each of its proper rotations, bytes compared as unsigned values): then its suffixes sort as
// its rotations do. The sorter does not check this, and for another word the behaviour is
// undefined; least_rotation() finds any word's Lyndon root.
// `n`: the word's length, 0 <= n <= max_length_32.
// `workspace`: n entries owned by the caller, overwritten; the suffix array is built there.
//
// Memory beyond the two buffers: the top level's bucket tables, 3 KiB on the stack; in the
// bit-vector layout flag_words(n) * 8 bytes; where a word of at most 16 distinct bytes or a
// level below the top has its LMS substrings sorted by keys, a table of 16 KiB per thread and
// buffers of up to 16 MiB in all; with several threads, a shared scan's round of threads * block
// slots at 2 * sizeof(index) + 1 bytes a slot (4.5 MiB at 8 threads and the default block), a few
// bytes per block of the other passes, a table of counts per thread where a level's alphabet has up
// to 1024 symbols (65536, 256 KiB, to seed its LMS positions on 3 threads or more), and a buffer of
// up to 512 KiB (1 MiB at 64-bit indices) per thread where a level is sorted by prefix doubling.
// Each level of the recursion sorts a word of names at most half as long as the one above in
// `workspace` and keeps its bucket tables and its table of groups (4 or 8 bytes per name each),
// or its keys' entries (16 bytes per LMS position), in the part its data leaves free; only where
// that part is too small, which happens on short words, are they allocated (the table of groups
// only up to 65536 names; past that the level compares its substrings instead). Throws
// std::bad_alloc when the bit vector or such tables cannot be allocated; the text is then as it
// was. A thread that cannot be started means fewer threads.
std::size_t lyndon_bwt(unsigned char* text, std::size_t n, std::uint32_t* workspace,
                       const SortOptions& options = {});

// The same with 64-bit indices, for words of any length: `workspace` holds n 64-bit entries,
// and the flags stay in the top bit (`options.layout` is not used).
std::size_t lyndon_bwt(unsigned char* text, std::size_t n, std::uint64_t* workspace,
                       const SortOptions& options = {});

} // namespace suffix_sort
