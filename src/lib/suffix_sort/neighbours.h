// Where a word's symbols are below or equal to the symbol after them, 64 positions at a time:
// what the types of its positions are computed from.
#pragma once

#include "packed_text.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace suffix_sort::detail {

// Bit j of `below` is set where text[lo + j] < text[lo + j + 1], of `equal` where they are
// equal.
struct Neighbours {
    std::uint64_t below = 0;
    std::uint64_t equal = 0;
};

// The masks of positions [lo, lo + length), length <= 64, one symbol at a time. Reads
// text[lo, lo + length].
template <class Text, class Index>
Neighbours compare_neighbours(Text text, Index lo, unsigned length)
{
    Neighbours masks;
    for (unsigned j = 0; j < length; ++j) {
        const auto c = text[lo + j];
        const auto next = text[lo + j + 1];
        masks.below |= std::uint64_t{c < next} << j;
        masks.equal |= std::uint64_t{c == next} << j;
    }
    return masks;
}

#if defined(__SSE2__)

// The masks of 64 positions of bytes, 16 at a time. Reads bytes[0, 65).
inline Neighbours compare_64_bytes(const unsigned char* bytes)
{
    Neighbours masks;
    for (unsigned q = 0; q < 4; ++q) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * q));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * q + 1));
        const __m128i equal = _mm_cmpeq_epi8(c, next);
        // Unsigned c <= next where the larger of the two is next.
        const __m128i at_most = _mm_cmpeq_epi8(_mm_max_epu8(c, next), next);
        const auto bits = [](__m128i mask) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(mask)));
        };
        masks.below |= bits(_mm_andnot_si128(equal, at_most)) << (16 * q);
        masks.equal |= bits(equal) << (16 * q);
    }
    return masks;
}

template <class Index> Neighbours compare_64_neighbours(const unsigned char* text, Index lo)
{
    return compare_64_bytes(text + lo);
}

// The per_byte symbols of each byte of PackedText<bits>, one to a byte of the entry, the first
// lowest: what an unpacking copies out a byte at a time (in memory, the entry's bytes are its
// symbols in order, as every machine with SSE2 is little-endian).
template <unsigned bits> struct UnpackedBytes {
    static constexpr unsigned per_byte = PackedText<bits>::per_byte;
    std::uint64_t symbols[256] = {};

    constexpr UnpackedBytes()
    {
        for (unsigned byte = 0; byte < 256; ++byte) {
            for (unsigned k = 0; k < per_byte; ++k) {
                const std::uint64_t symbol = (byte >> (k * bits)) & ((1u << bits) - 1);
                symbols[byte] |= symbol << (8 * k);
            }
        }
    }
};

template <unsigned bits> inline constexpr UnpackedBytes<bits> unpacked_bytes{};

// Over packed symbols, the 65 symbols are first unpacked into bytes, a byte of codes at a time.
template <unsigned bits, class Index>
Neighbours compare_64_neighbours(PackedText<bits> text, Index lo)
{
    constexpr unsigned per_byte = PackedText<bits>::per_byte;
    // Room for the last entry's 8 bytes, of which per_byte are kept.
    unsigned char symbols[64 + per_byte + 8];
    const unsigned char* packed = text.bytes + lo / per_byte;
    for (unsigned b = 0; b <= 64 / per_byte; ++b) {
        std::memcpy(symbols + b * per_byte, &unpacked_bytes<bits>.symbols[packed[b]], 8);
    }
    return compare_64_bytes(symbols + lo % per_byte);
}

// 16-bit names, 16 at a time: flipping the top bit lets a signed comparison order them, and
// the masks of two sets of 8 are packed into bytes to be gathered in one movemask.
template <class Index> Neighbours compare_64_neighbours(const std::uint16_t* text, Index lo)
{
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const auto load = [&](Index at) {
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)), flip);
    };
    Neighbours masks;
    for (unsigned q = 0; q < 4; ++q) {
        const Index at = lo + 16 * q;
        const __m128i c0 = load(at);
        const __m128i c1 = load(at + 8);
        const __m128i next0 = load(at + 1);
        const __m128i next1 = load(at + 9);
        const auto bits = [](__m128i mask0, __m128i mask1) {
            return static_cast<std::uint64_t>(
                static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(mask0, mask1))));
        };
        masks.below |= bits(_mm_cmplt_epi16(c0, next0), _mm_cmplt_epi16(c1, next1)) << (16 * q);
        masks.equal |= bits(_mm_cmpeq_epi16(c0, next0), _mm_cmpeq_epi16(c1, next1)) << (16 * q);
    }
    return masks;
}

// Names of a level below the top are less than 2^31, so a signed comparison orders them.
template <class Index> Neighbours compare_64_neighbours(const std::uint32_t* text, Index lo)
{
    Neighbours masks;
    for (unsigned q = 0; q < 16; ++q) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + lo + 4 * q));
        const __m128i next =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + lo + 4 * q + 1));
        const auto bits = [](__m128i mask) {
            return static_cast<std::uint64_t>(
                static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(mask))));
        };
        masks.below |= bits(_mm_cmplt_epi32(c, next)) << (4 * q);
        masks.equal |= bits(_mm_cmpeq_epi32(c, next)) << (4 * q);
    }
    return masks;
}

#endif

// The masks of positions [lo, lo + 64), with vector instructions where there are some for the
// text's form. Reads text[lo, lo + 64].
template <class Text, class Index> Neighbours compare_64_neighbours(Text text, Index lo)
{
    return compare_neighbours(text, lo, 64);
}

// The groups of `bits` bits of x in reverse order (its 64 bits, for bits = 1).
template <unsigned bits> constexpr std::uint64_t reverse_groups(std::uint64_t x)
{
    x = __builtin_bswap64(x);
    if constexpr (bits <= 4) {
        x = ((x >> 4) & 0x0F0F0F0F0F0F0F0F) | ((x & 0x0F0F0F0F0F0F0F0F) << 4);
    }
    if constexpr (bits <= 2) {
        x = ((x >> 2) & 0x3333333333333333) | ((x & 0x3333333333333333) << 2);
    }
    if constexpr (bits <= 1) {
        x = ((x >> 1) & 0x5555555555555555) | ((x & 0x5555555555555555) << 1);
    }
    return x;
}

} // namespace suffix_sort::detail
