// The forms a level's word takes in the scans: an array of symbols, or symbols of a few bits
// packed into bytes, which the scans read as they read an array.
#pragma once

#include "parallel.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace suffix_sort::detail {

// The symbol type of a word the scans read as text[i].
template <class Text>
using SymbolOf = std::remove_cvref_t<decltype(std::declval<const Text&>()[std::size_t{0}])>;

// Fetches the cache line that holds symbol i of an array.
//
// This and every other helper that only fetches are always inlined: g++ 12 takes a function
// that only reads and fetches for one without effects, and drops the calls to it that it has
// not inlined (the prefix doubling's fetch of its keys was gone from the build that way).
template <class Symbol, class Index>
[[gnu::always_inline]] inline void prefetch_symbol(const Symbol* text, Index i)
{
    __builtin_prefetch(text + i);
}

// A word over at most 2^bits symbols, 8 / bits of them in each byte, the first in the low
// bits: a quarter of the bytes of the word at 2 bits, so that the reads of the scans, which
// go anywhere in the word, come from a smaller part of memory.
template <unsigned bits> struct PackedText {
    static_assert(bits == 1 || bits == 2 || bits == 4);
    static constexpr unsigned per_byte = 8 / bits;
    const unsigned char* bytes;

    template <class Index> unsigned char operator[](Index i) const
    {
        const unsigned shift = static_cast<unsigned>(i % per_byte) * bits;
        return static_cast<unsigned char>((bytes[i / per_byte] >> shift) & ((1u << bits) - 1));
    }
};

// Fetches the cache line that holds symbol i of a packed word.
template <unsigned bits, class Index>
[[gnu::always_inline]] inline void prefetch_symbol(PackedText<bits> text, Index i)
{
    __builtin_prefetch(text.bytes + i / PackedText<bits>::per_byte);
}

// Writes the symbols text[begin, end) packed into out[begin / per_byte, ...), each byte c as
// code[c] (less than 2^bits). Assumes begin is a multiple of per_byte. `out` may be `text`:
// each byte is written after the symbols it packs, all at or after it, have been read.
template <unsigned bits, class Index>
void pack_symbols(const unsigned char* text, Index begin, Index end, const unsigned char* code,
                  unsigned char* out)
{
    constexpr unsigned per_byte = PackedText<bits>::per_byte;
    const auto pack_byte = [&](Index i, unsigned symbols) {
        unsigned packed = 0;
        for (unsigned k = 0; k < symbols; ++k) {
            packed |= unsigned{code[text[i + k]]} << (k * bits);
        }
        out[i / per_byte] = static_cast<unsigned char>(packed);
    };
    Index i = begin;
    for (; i + per_byte <= end; i += per_byte) {
        pack_byte(i, per_byte);
    }
    if (i < end) {
        pack_byte(i, static_cast<unsigned>(end - i));
    }
}

// Packs the n bytes of text in place into PackedText<bits> as pack_symbols() does, and returns
// the packed word, which takes the first (n + per_byte - 1) / per_byte bytes; the rest of the
// text is left as it was. On several threads each block is packed into `scratch`, n / per_byte
// + 1 bytes, and the whole then copied back.
template <unsigned bits, class Index>
PackedText<bits> pack_text(unsigned char* text, Index n, const unsigned char* code,
                           unsigned char* scratch, const Parallel& parallel)
{
    if (parallel.threads == 1 || parallel.blocks(n) <= 1) {
        pack_symbols<bits>(text, Index{0}, n, code, text);
        return {text};
    }
    // Blocks are a multiple of 64 symbols, so each starts a byte of its own.
    for_each_range(parallel, n, [&](Index begin, Index end) {
        pack_symbols<bits>(text, begin, end, code, scratch);
    });
    const Index bytes = (n - 1) / PackedText<bits>::per_byte + 1;
    for_each_range(parallel, bytes, [&](Index begin, Index end) {
        std::copy(scratch + begin, scratch + end, text + begin);
    });
    return {text};
}

// Gives back in text[0..n) the bytes that pack_text() packed there into `packed`, each code k
// as byte_of[k]. From the back, so that each symbol is read before its byte is written: symbol
// i lies in byte i / per_byte, at or before byte i.
template <unsigned bits, class Index>
void unpack_text(PackedText<bits> packed, Index n, const unsigned char* byte_of,
                 unsigned char* text)
{
    for (Index i = n; i-- > 0;) {
        text[i] = byte_of[packed[i]];
    }
}

} // namespace suffix_sort::detail
