// Sorting the LMS substrings of a word of packed symbols by keys of their first few symbols,
// for a level on one thread: each key is read from the text where the scan for LMS positions
// passes, in order, and the positions are sorted by their keys a bucket of the keys' top 16
// bits at a time, in the cache, where an induction steps over every position and reads the
// text and SA anywhere. Over a few bits most LMS substrings are short, so their keys hold them
// whole and settle the order; the few that tie on a key are compared by their text. Not
// linear: such ties cost O(k log k) comparisons in a stretch of k, so the sort gives way to an
// induction where they are many.
#pragma once

#include "compared_substrings.h"
#include "neighbours.h"
#include "packed_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace suffix_sort::detail {

// The bits of a symbol of the words this sort reads: packed symbols.
template <class Text> inline constexpr unsigned keyed_symbol_bits = 0;
template <unsigned bits> inline constexpr unsigned keyed_symbol_bits<PackedText<bits>> = bits;

// Whether the LMS substrings of a word read through Text, indexed by Index, may be sorted by
// keys: the entries pair a key with a position below 2^31 in 64 bits.
template <class Text, class Index>
inline constexpr bool sorts_by_substring_keys =
    keyed_symbol_bits<Text> != 0 && std::is_same_v<Index, std::uint32_t>;

// The share of the LMS positions, as 1 / most_tied_share, past which ties that the keys leave
// open make the sort give way to an induction.
inline constexpr std::uint64_t most_tied_share = 16;

// The bits of an entry that hold its position, and those left for its key.
inline constexpr unsigned entry_position_bits = 31;
inline constexpr unsigned entry_key_bits = 64 - entry_position_bits;

// The number of symbols a key holds, of `bits` each: as many as fit in entry_key_bits beside the
// bits that count the symbols past a short substring's end (an LMS substring has at least 3).
template <unsigned bits> constexpr unsigned keyed_symbols()
{
    unsigned symbols = 3;
    while ((symbols + 1) * bits + std::bit_width(symbols + 1 - 3) <= entry_key_bits) {
        ++symbols;
    }
    return symbols;
}

// The top bits of a key that number its bucket.
inline constexpr unsigned key_bucket_bits = 16;

// The most entries sorted through a buffer; more are first split in place by their keys.
inline constexpr std::size_t largest_buffered_bucket = std::size_t{1} << 20;

// The layout of a Text's keys: the first `symbols` symbols of a substring, the first highest,
// and below them the number of those past the substring's end.
template <class Text> struct KeyLayout {
    static constexpr unsigned symbol_bits = keyed_symbol_bits<Text>;
    static constexpr unsigned symbols = keyed_symbols<symbol_bits>();
    static constexpr unsigned past_end_bits = std::bit_width(symbols - 3);
    static constexpr unsigned bits = symbols * symbol_bits + past_end_bits;

    // Whether two substrings with the same key are equal without reading their text: the key
    // holds them whole.
    static bool settles_equal(std::uint64_t key)
    {
        return (key & ((1u << past_end_bits) - 1)) != 0;
    }
};

// The 64 bits at bytes[0..8) as a little-endian number.
inline std::uint64_t load_little_endian(const unsigned char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// At most one more than the LMS positions of a word of n symbols of one bit packed in `bytes`:
// each 1 followed by a 0 starts one, but where the run of 0s ends the word. Counted a 64-bit
// word of text at a time, leaving out the pairs across two of them.
inline std::uint64_t binary_descents(const unsigned char* bytes, std::uint64_t n)
{
    std::uint64_t descents = 0;
    for (std::uint64_t byte = 0; byte + 8 <= n / 8; byte += 8) {
        const std::uint64_t word = load_little_endian(bytes + byte);
        descents += static_cast<unsigned>(std::popcount(word & ~(word >> 1) & (~0ull >> 1)));
    }
    return descents;
}

// The key of the LMS substring at p, of `length` symbols, in text[0..n): symbols past its end
// read as the largest there is, so that it sorts after a longer one with the same symbols up to
// its end (lms_substring_less()), and where two such tie on every symbol, the one with more
// symbols past its end is the larger.
template <class Text, class Index>
std::uint64_t substring_key(Text text, Index n, Index p, Index length)
{
    using Layout = KeyLayout<Text>;
    constexpr unsigned bits = Layout::symbol_bits;
    constexpr unsigned per_byte = 8 / bits;
    const std::uint64_t byte = p / per_byte;
    std::uint64_t symbols;
    if (p + Layout::symbols <= n && byte + 8 <= (std::uint64_t{n} + per_byte - 1) / per_byte) {
        // Whole in the text, short of its last symbol: read at once.
        const std::uint64_t word = load_little_endian(text.bytes + byte) >> (p % per_byte * bits);
        symbols = reverse_groups<bits>(word) >> (64 - Layout::symbols * bits);
    } else {
        symbols = 0;
        for (Index k = 0; k < Layout::symbols; ++k) {
            const Index i = p + std::min(k, length - 1);
            symbols = (symbols << bits) | text[i == n ? 0 : i];
        }
    }
    const unsigned past_end =
        Layout::symbols - static_cast<unsigned>(std::min<Index>(length, Layout::symbols));
    symbols |= (std::uint64_t{1} << (past_end * bits)) - 1;
    return (symbols << Layout::past_end_bits) | past_end;
}

// Sorts and names the LMS substrings of text[0..n) on the calling thread, leaving what
// sort_lms_substrings() and then name_lms_substrings() leave, and returns the number of LMS
// positions and of names; or nothing, having written only SA, where its entries do not fit in
// SA beside the sorted positions (more than n / 3 LMS positions) or where too many tie on their
// keys. Stretches of more than `largest_buffered` entries are split in place, not buffered
// (tests make it small). Assumes n < 2^31.
template <class Text, class Index>
std::optional<std::pair<Index, Index>>
sort_and_name_lms_substrings_by_keys(Text text, Index n, TopBitFlags<Index> slots,
                                     std::size_t largest_buffered = largest_buffered_bucket)
{
    using Layout = KeyLayout<Text>;
    constexpr unsigned bucket_shift = Layout::bits - key_bucket_bits;
    constexpr std::uint64_t position_mask = (std::uint64_t{1} << entry_position_bits) - 1;
    Index* const sa = slots.sa;
    const auto for_each_key = [&](auto visit) {
        Index next = n;
        return for_each_lms(text, n, [&](Index p) {
            visit(p, substring_key(text, n, p, next - p + 1));
            next = p;
        });
    };
    if constexpr (Layout::symbol_bits == 1) {
        // Over one bit the LMS positions are often too many (the Fibonacci word's 0.38 n): that
        // shows in a count of a few instructions per 64 symbols, before the scan for keys.
        const std::uint64_t descents = binary_descents(text.bytes, n);
        if (descents > 0 && 3 * (descents - 1) > n) {
            return std::nullopt;
        }
    }
    const auto bucket_of = [](std::uint64_t key) {
        return static_cast<std::size_t>(key >> bucket_shift);
    };
    std::vector<Index> bucket_end(std::size_t{1} << key_bucket_bits, 0);
    const Index m = for_each_key([&](Index, std::uint64_t key) { ++bucket_end[bucket_of(key)]; });
    if (3 * std::uint64_t{m} > n) {
        return std::nullopt;
    }

    // The entries of the m - 1 positions other than 0, key above position, as two words each at
    // the end of SA; bucket_end[b] moves from the start of bucket b to its end.
    Index* const entries = sa + (n - 2 * (m - 1));
    const auto entry_at = [entries](Index k) {
        return entries[2 * k] | (std::uint64_t{entries[2 * k + 1]} << 32);
    };
    const auto put_entry = [entries](Index k, std::uint64_t entry) {
        entries[2 * k] = static_cast<Index>(entry);
        entries[2 * k + 1] = static_cast<Index>(entry >> 32);
    };
    Index start = 0;
    for (Index& end : bucket_end) {
        start += std::exchange(end, start);
    }
    for_each_key([&](Index p, std::uint64_t key) {
        put_entry(bucket_end[bucket_of(key)]++, (key << entry_position_bits) | p);
    });

    // Each stretch of entries sorted into SA[1..m), each position flagged where its substring is
    // the same as the one before it; `tied` counts the entries whose keys leave the order open.
    slots.put(0, 0, false);
    std::uint64_t tied = 0;
    const auto key_of = [](std::uint64_t entry) { return entry >> entry_position_bits; };
    const auto position_of = [](std::uint64_t entry) {
        return static_cast<Index>(entry & position_mask);
    };
    const auto same_as_before = [&](std::uint64_t entry, std::uint64_t before) {
        return Layout::settles_equal(key_of(entry)) ||
               equal_lms_substrings(text, n, position_of(entry), position_of(before));
    };
    // Sorts entries[begin, end), all of one key, into SA[begin + 1, end + 1) in place.
    const auto sort_equal_keys = [&](Index begin, Index end) {
        const Index first = begin + 1;
        for (Index k = begin; k < end; ++k) {
            sa[k + 1] = position_of(entry_at(k));
        }
        const bool settled = Layout::settles_equal(key_of(entry_at(begin)));
        if (!settled) {
            tied += end - begin;
            std::sort(sa + first, sa + end + 1,
                      [&](Index a, Index b) { return lms_substring_less(text, n, a, b); });
        }
        for (Index i = first; i <= end; ++i) {
            const bool same =
                i > first &&
                (settled || equal_lms_substrings(text, n, sa[i], sa[i - 1] & ~top_bit<Index>));
            slots.put(i, sa[i], same);
        }
    };
    // Sorts entries[begin, end) into SA[begin + 1, end + 1) through a buffer.
    std::vector<std::uint64_t> buffer;
    std::vector<std::uint64_t> scratch;
    const auto sort_buffered = [&](Index begin, Index end) {
        const std::size_t count = end - begin;
        buffer.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            buffer[k] = entry_at(begin + static_cast<Index>(k));
        }
        if (count >= shortest_run_sorted_by_bytes) {
            scratch.resize(count);
            const std::uint64_t* const sorted =
                sort_by_bytes(buffer.data(), scratch.data(), count, Layout::bits, key_of);
            if (sorted != buffer.data()) {
                buffer.swap(scratch);
            }
        } else {
            std::sort(buffer.begin(), buffer.end());
        }
        const auto by_text = [&](std::uint64_t a, std::uint64_t b) {
            return lms_substring_less(text, n, position_of(a), position_of(b));
        };
        for (std::size_t k = 0; k < count;) {
            std::size_t j = k + 1;
            while (j < count && key_of(buffer[j]) == key_of(buffer[k])) {
                ++j;
            }
            if (j - k > 1 && !Layout::settles_equal(key_of(buffer[k]))) {
                tied += j - k;
                std::sort(buffer.data() + k, buffer.data() + j, by_text);
            }
            for (std::size_t e = k; e < j; ++e) {
                const bool same = e > k && same_as_before(buffer[e], buffer[e - 1]);
                slots.put(begin + 1 + static_cast<Index>(e), position_of(buffer[e]), same);
            }
            k = j;
        }
    };
    // Sorts entries[begin, end), whose keys agree above bit `shift`: through the buffer where
    // they are few, else split in place by the key's next bits, each entry moved to its part's
    // next free place and the one there taken on in turn.
    const auto sort_stretch = [&](auto& sort_below, Index begin, Index end,
                                  unsigned shift) -> void {
        if (end - begin <= largest_buffered) {
            sort_buffered(begin, end);
            return;
        }
        if (shift == 0) {
            sort_equal_keys(begin, end);
            return;
        }
        const unsigned split_bits = std::min(key_bucket_bits, shift);
        shift -= split_bits;
        const auto part_of = [&](std::uint64_t entry) {
            return static_cast<std::size_t>(key_of(entry) >> shift) &
                   ((std::size_t{1} << split_bits) - 1);
        };
        std::vector<Index> part_end(std::size_t{1} << split_bits, 0);
        for (Index k = begin; k < end; ++k) {
            ++part_end[part_of(entry_at(k))];
        }
        std::vector<Index> next(part_end.size());
        Index place = begin;
        for (std::size_t part = 0; part < part_end.size(); ++part) {
            next[part] = place;
            place += part_end[part];
            part_end[part] = place;
        }
        for (std::size_t part = 0; part < part_end.size(); ++part) {
            while (next[part] < part_end[part]) {
                std::uint64_t entry = entry_at(next[part]);
                for (std::size_t to = part_of(entry); to != part; to = part_of(entry)) {
                    const std::uint64_t displaced = entry_at(next[to]);
                    put_entry(next[to]++, entry);
                    entry = displaced;
                }
                put_entry(next[part]++, entry);
            }
        }
        Index part_begin = begin;
        for (const Index part_end_at : part_end) {
            if (part_end_at != part_begin) {
                sort_below(sort_below, part_begin, part_end_at, shift);
            }
            part_begin = part_end_at;
        }
    };
    Index begin = 0;
    for (const Index end : bucket_end) {
        if (end != begin) {
            sort_stretch(sort_stretch, begin, end, bucket_shift);
        }
        if (tied > m / most_tied_share) {
            return std::nullopt;
        }
        begin = end;
    }

    // Named in order; the first after position 0 may share its substring.
    Index* const slot = sa + m;
    std::fill(slot, sa + n, Index{0});
    NamesInOrder<TopBitFlags<Index>> namer(slots, slot, 0);
    for (Index i = 1; i < m; ++i) {
        if (i + prefetch_distance < m) {
            __builtin_prefetch(slot + TopBitFlags<Index>::value(sa[i + prefetch_distance]) / 2, 1);
        }
        const Index p = TopBitFlags<Index>::value(sa[i]);
        const bool same =
            i == 1 ? equal_lms_substrings(text, n, p, Index{0}) : slots.flagged(sa[i], i);
        namer.name(i, p, same);
    }
    return std::pair{m, namer.names()};
}

} // namespace suffix_sort::detail
