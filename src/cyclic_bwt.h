// The Burrows-Wheeler transform of a word's cyclic rotations, for words of any length, without
// building the table of rotations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The longest word cyclic_bwt() accepts: the suffix sorter indexes with signed 32-bit integers.
inline constexpr std::size_t cyclic_bwt_max_length = 2147483647;

struct LeastRotation {
    std::size_t start;  // the word rotated left by `start` places is its least rotation
    std::size_t period; // length of that rotation's primitive root; it divides the word's length
};

// Finds the lexicographically least rotation of `word` (bytes compared as unsigned values) and the
// length of its primitive root, in one linear scan with constant extra memory. An empty word gives
// {0, 0}.
LeastRotation least_rotation(std::string_view word);

// The suffix sorter that cyclic_bwt() runs on the word's root: the library's divbwt, or the
// project's own (suffix_sort/), which takes its place once it is the faster on every kind of
// word; until then the tests and benchmarks choose it.
enum class RootSorter { library, own };

struct BwtSettings {
    RootSorter sorter = RootSorter::library;
    std::uint64_t usable_memory = UINT64_MAX; // bytes the whole process may use, the word included
};

// Replaces `word` by the last column of the sorted table of its cyclic rotations: the plain
// transform, with no end marker and no row index, of the same length as the word.
//
// Assumes word.size() <= cyclic_bwt_max_length. Uses the word's own storage and a 32-bit
// suffix array of at most word.size() entries, about 5 bytes per input byte in all.
// Throws std::bad_alloc when the suffix array, or a sorter's bucket tables, cannot be allocated;
// the word then holds one of its rotations.
void cyclic_bwt(std::string& word, const BwtSettings& settings = {});
