// The cyclic Burrows-Wheeler transform of a Lyndon word, computed by induced suffix sorting.
#pragma once

#include <cstddef>
#include <cstdint>

namespace suffix_sort {

// The longest word lyndon_bwt() accepts: the sorter keeps a flag in the top bit of each
// 32-bit index.
inline constexpr std::size_t max_length = 0x7FFFFFFF;

// Replaces the Lyndon word text[0..n) by the last column of the sorted table of its rotations:
// its cyclic transform, with no end marker and no row index, n bytes.
//
// `text`: n bytes, read and then overwritten with the transform. Assumes the word is a Lyndon
// word (strictly smaller than each of its proper rotations, bytes compared as unsigned values):
// then its suffixes sort as its rotations do. The sorter does not check this, and for another
// word the behaviour is undefined; least_rotation() finds any word's Lyndon root.
// `n`: the word's length, 0 <= n <= max_length.
// `workspace`: n entries owned by the caller, overwritten; the suffix array is built there.
//
// Memory beyond the two buffers: the top level's bucket tables, 2 KiB on the stack. Each level
// of the recursion sorts a word of names at most half as long as the one above in `workspace`
// and keeps its bucket tables (4 or 8 bytes per name) in the part its data leaves free; only
// where that part is too small, which happens on short words, are they allocated.
// Throws std::bad_alloc when such tables cannot be allocated; the text is then unspecified.
void lyndon_bwt(unsigned char* text, std::size_t n, std::uint32_t* workspace);

} // namespace suffix_sort
