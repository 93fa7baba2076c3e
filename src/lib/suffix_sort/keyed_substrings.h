// Sorting the LMS substrings of a word of packed symbols, or of a level's 16-bit names, by keys
// of their first few symbols: each key is read from the text where the scan for LMS positions
// passes, in order, and the positions are sorted by their keys a bucket of the keys' top 12
// bits at a time, in the cache, where an induction steps over every position and reads the
// text and SA anywhere. Over a few bits, or six names, most LMS substrings are short, so their
// keys hold them whole and settle the order; the few that tie on a key are compared by their
// text. Not linear: such ties cost O(k log k) comparisons in a stretch of k, so the sort gives
// way to an induction where they are many. The scans, the buckets and the naming are shared by
// threads.
#pragma once

#include "compared_substrings.h"
#include "neighbours.h"
#include "packed_text.h"
#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace suffix_sort::detail {

// The bits of a symbol of the words this sort reads: packed symbols, and where the compiler has
// 128-bit numbers, 16-bit symbols below 2^15.
template <class Text> inline constexpr unsigned keyed_symbol_bits = 0;
template <unsigned bits> inline constexpr unsigned keyed_symbol_bits<PackedText<bits>> = bits;
#if defined(__SIZEOF_INT128__)
__extension__ using Wide = unsigned __int128;
template <> inline constexpr unsigned keyed_symbol_bits<const std::uint16_t*> = 15;
#endif

// Whether the LMS substrings of a word read through Text, indexed by Index, may be sorted by
// keys: 32-bit positions below 2^31.
template <class Text, class Index>
inline constexpr bool sorts_by_substring_keys =
    keyed_symbol_bits<Text> != 0 && std::is_same_v<Index, std::uint32_t>;

// The fewest threads that sort the LMS substrings of 16-bit symbols by keys (DNA's first level
// below the top, 2^26 bytes: 323 ms against the induction's 380 on two threads, 575 against 398
// on one).
inline constexpr unsigned fewest_threads_keying_wide_symbols = 2;

// Whether the LMS substrings of a level of symbols [0, alphabet) read through Text are sorted by
// keys on the threads `parallel` gives: packed symbols always; 16-bit ones on enough threads,
// where the keys hold them and the induction's scans would not be shared by the threads (on
// periodic's level of 337 names, 8 CPUs, the keys took 132 ms against 111 for the induction).
template <class Text, class Index> bool keys_pay(Index alphabet, const Parallel& parallel)
{
    if constexpr (keyed_symbol_bits<Text> <= 4) {
        return true;
    }
    return parallel.threads >= fewest_threads_keying_wide_symbols &&
           alphabet > largest_shared_alphabet &&
           alphabet <= (std::uint64_t{1} << keyed_symbol_bits<Text>);
}

// The share of the LMS positions, as 1 / most_tied_share, past which ties that the keys leave
// open make the sort give way to an induction.
inline constexpr std::uint64_t most_tied_share = 16;

// The number of symbols a key of `key_bits` holds, of `bits` each, beside the bits that count
// those of its symbols and the one after them that lie past a short substring's end (an LMS
// substring has at least 3 symbols).
template <unsigned bits, unsigned key_bits> constexpr unsigned keyed_symbols()
{
    unsigned symbols = 3;
    while ((symbols + 1) * bits + std::bit_width(symbols + 1 - 2) <= key_bits) {
        ++symbols;
    }
    return symbols;
}

// The top bits of a key that number its bucket. Fewer buckets have fewer places to write at
// once while the entries are placed, and larger buckets to sort (DNA, 2^26 bytes, one thread:
// placing and sorting 268 ms over 12 bits, 274-341 ms over 10, 11, 13 or 16).
inline constexpr unsigned key_bucket_bits = 12;

// The shortest word whose LMS substrings are sorted by keys: on shorter ones the passes over
// the buckets take longer than the induction (DNA, 2^10 symbols: 0.35 ms by keys against
// 0.17-0.23 ms).
inline constexpr std::uint64_t shortest_keyed_word = std::uint64_t{1} << 16;

// The most 64-bit entries sorted through the buffers of all threads together; more are first
// split in place by their keys.
inline constexpr std::size_t largest_buffered_bucket = std::size_t{1} << 20;

// The layout of a Text's entries, each a key above a position: the key holds the first
// `symbols` symbols of a substring, the first highest, and below them the number of those
// symbols and the one after them that lie past the substring's end. Packed symbols have 64-bit
// entries, a 33-bit key above a 31-bit position; 16-bit symbols 128-bit entries, a 96-bit key
// above a 32-bit position.
template <class Text> struct KeyLayout {
    static constexpr unsigned symbol_bits = keyed_symbol_bits<Text>;
#if defined(__SIZEOF_INT128__)
    using Entry = std::conditional_t<(symbol_bits > 4), Wide, std::uint64_t>;
#else
    using Entry = std::uint64_t;
#endif
    using Key = Entry;
    static constexpr unsigned position_bits = sizeof(Entry) == 8 ? 31 : 32;
    static constexpr unsigned symbols =
        keyed_symbols<symbol_bits, 8 * sizeof(Entry) - position_bits>();
    static constexpr unsigned past_end_bits = std::bit_width(symbols - 2);
    static constexpr unsigned bits = symbols * symbol_bits + past_end_bits;

    // Whether two substrings with the same key are equal without reading their text: the key
    // holds them whole.
    static bool settles_equal(Key key)
    {
        return (key & ((1u << past_end_bits) - 1)) != 0;
    }

    static Key key_of(Entry entry)
    {
        return entry >> position_bits;
    }

    template <class Index> static Index position_of(Entry entry)
    {
        return static_cast<Index>(entry & ((Entry{1} << position_bits) - 1));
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
typename KeyLayout<Text>::Key substring_key(Text text, Index n, Index p, Index length)
{
    using Layout = KeyLayout<Text>;
    using Key = typename Layout::Key;
    constexpr unsigned bits = Layout::symbol_bits;
    Key symbols = 0;
    bool read = false;
    if constexpr (bits <= 4) {
        constexpr unsigned per_byte = 8 / bits;
        const std::uint64_t byte = p / per_byte;
        if (p + Layout::symbols <= n && byte + 8 <= (std::uint64_t{n} + per_byte - 1) / per_byte) {
            // Whole in the text, short of its last symbol: read at once.
            const std::uint64_t word =
                load_little_endian(text.bytes + byte) >> (p % per_byte * bits);
            symbols = reverse_groups<bits>(word) >> (64 - Layout::symbols * bits);
            read = true;
        }
    }
    if (!read) {
        for (Index k = 0; k < Layout::symbols; ++k) {
            const Index i = p + std::min(k, length - 1);
            symbols = (symbols << bits) | text[i == n ? 0 : i];
        }
    }
    const unsigned past_end =
        Layout::symbols + 1 - static_cast<unsigned>(std::min<Index>(length, Layout::symbols + 1));
    const unsigned symbols_past_end = past_end == 0 ? 0 : past_end - 1;
    symbols |= (Key{1} << (symbols_past_end * bits)) - 1;
    return (symbols << Layout::past_end_bits) | past_end;
}

// Entries of a Text's key above a position, each as whole words of SA.
template <class Text, class Index> struct KeyedEntries {
    using Entry = typename KeyLayout<Text>::Entry;
    static constexpr std::size_t words_per_entry = sizeof(Entry) / sizeof(Index);
    Index* words;

    Entry at(Index k) const
    {
        Entry entry;
        std::memcpy(&entry, words + words_per_entry * k, sizeof entry);
        return entry;
    }

    void put(Index k, Entry entry) const
    {
        std::memcpy(words + words_per_entry * k, &entry, sizeof entry);
    }
};

// Sorts stretches of keyed entries, entry k into SA[k + 1], each position flagged where its
// substring is the same as the one before it in its stretch, on one thread with a buffer of
// its own; counts the entries whose keys leave the order open.
template <class Text, class Index> class KeyedStretches {
    using Layout = KeyLayout<Text>;
    using Entry = typename Layout::Entry;

  public:
    // `buffer`: 2 * largest_buffered entries, overwritten; largest_buffered >= 1.
    KeyedStretches(Text text, Index n, TopBitFlags<Index> slots, KeyedEntries<Text, Index> entries,
                   Entry* buffer, std::size_t largest_buffered)
        : text_(text), n_(n), slots_(slots), entries_(entries), buffer_(buffer),
          scratch_(buffer + largest_buffered), largest_buffered_(largest_buffered)
    {
    }

    // Sorts entries[begin, end), whose keys agree above bit `shift`: through the buffer where
    // they are few, else split in place by the key's next bits, each entry moved to its part's
    // next free place and the one there taken on in turn.
    void sort(Index begin, Index end, unsigned shift)
    {
        if (end - begin <= largest_buffered_) {
            sort_buffered(begin, end);
            return;
        }
        if (shift == 0) {
            sort_equal_keys(begin, end);
            return;
        }
        const unsigned split_bits = std::min(split_key_bits, shift);
        shift -= split_bits;
        const auto part_of = [&](Entry entry) {
            return static_cast<std::size_t>(Layout::key_of(entry) >> shift) &
                   ((std::size_t{1} << split_bits) - 1);
        };
        Index part_end[std::size_t{1} << split_key_bits] = {};
        Index next[std::size_t{1} << split_key_bits];
        const std::size_t parts = std::size_t{1} << split_bits;
        for (Index k = begin; k < end; ++k) {
            ++part_end[part_of(entries_.at(k))];
        }
        Index place = begin;
        for (std::size_t part = 0; part < parts; ++part) {
            next[part] = place;
            place += part_end[part];
            part_end[part] = place;
        }
        for (std::size_t part = 0; part < parts; ++part) {
            while (next[part] < part_end[part]) {
                Entry entry = entries_.at(next[part]);
                for (std::size_t to = part_of(entry); to != part; to = part_of(entry)) {
                    const Entry displaced = entries_.at(next[to]);
                    entries_.put(next[to]++, entry);
                    entry = displaced;
                }
                entries_.put(next[part]++, entry);
            }
        }
        Index part_begin = begin;
        for (std::size_t part = 0; part < parts; ++part) {
            if (part_end[part] != part_begin) {
                sort(part_begin, part_end[part], shift);
            }
            part_begin = part_end[part];
        }
    }

    // The entries sorted so far whose keys left their order open.
    std::uint64_t tied() const { return tied_; }

  private:
    // The bits of a key that each split in place parts by.
    static constexpr unsigned split_key_bits = 8;

    bool same_as_before(Entry entry, Entry before) const
    {
        return Layout::settles_equal(Layout::key_of(entry)) ||
               equal_lms_substrings(text_, n_, Layout::template position_of<Index>(entry),
                                    Layout::template position_of<Index>(before));
    }

    // Sorts entries[begin, end), all of one key, into SA[begin + 1, end + 1) in place.
    void sort_equal_keys(Index begin, Index end)
    {
        Index* const sa = slots_.sa;
        const Index first = begin + 1;
        for (Index k = begin; k < end; ++k) {
            sa[k + 1] = Layout::template position_of<Index>(entries_.at(k));
        }
        const bool settled = Layout::settles_equal(Layout::key_of(entries_.at(begin)));
        if (!settled) {
            tied_ += end - begin;
            std::sort(sa + first, sa + end + 1,
                      [&](Index a, Index b) { return lms_substring_less(text_, n_, a, b); });
        }
        for (Index i = first; i <= end; ++i) {
            const bool same =
                i > first &&
                (settled || equal_lms_substrings(text_, n_, sa[i], sa[i - 1] & ~top_bit<Index>));
            slots_.put(i, sa[i], same);
        }
    }

    // Sorts entries[begin, end) into SA[begin + 1, end + 1) through the buffer.
    void sort_buffered(Index begin, Index end)
    {
        const std::size_t count = end - begin;
        Entry* sorted = buffer_;
        for (std::size_t k = 0; k < count; ++k) {
            sorted[k] = entries_.at(begin + static_cast<Index>(k));
        }
        if (count >= shortest_run_sorted_by_bytes) {
            sorted = sort_by_bytes(buffer_, scratch_, count, Layout::bits, Layout::key_of);
        } else {
            std::sort(sorted, sorted + count);
        }
        for (std::size_t k = 0; k < count;) {
            std::size_t j = k + 1;
            while (j < count && Layout::key_of(sorted[j]) == Layout::key_of(sorted[k])) {
                ++j;
            }
            if (j - k > 1 && !Layout::settles_equal(Layout::key_of(sorted[k]))) {
                tied_ += j - k;
                sort_tied(sorted + k, sorted + j, begin + 1 + static_cast<Index>(k));
            } else {
                for (std::size_t e = k; e < j; ++e) {
                    const bool same = e > k && same_as_before(sorted[e], sorted[e - 1]);
                    slots_.put(begin + 1 + static_cast<Index>(e),
                               Layout::template position_of<Index>(sorted[e]), same);
                }
            }
            k = j;
        }
    }

    // Sorts entries[0, end - first) of one key that leaves their order open by their text, into
    // SA from slot `slot` on, each flagged where its substring is the same as the one before.
    // The key's bits take each substring's length in its place, read once rather than at every
    // comparison (the real genomes' 4-bit codes: 14.5% of a sort's time went to finding the
    // ends of tied substrings again). Their first Layout::symbols symbols are the key's: both
    // run past it, as it does not settle them.
    void sort_tied(Entry* first, Entry* last, Index slot)
    {
        const auto position = [](Entry entry) {
            return Layout::template position_of<Index>(entry);
        };
        const auto length = [](Entry entry) { return static_cast<Index>(Layout::key_of(entry)); };
        for (Entry* entry = first; entry != last; ++entry) {
            const Index p = position(*entry);
            *entry = (Entry{lms_length(text_, n_, p)} << Layout::position_bits) | p;
        }
        std::sort(first, last, [&](Entry a, Entry b) {
            return lms_substring_less(text_, n_, position(a), length(a), position(b), length(b),
                                      Index{Layout::symbols});
        });
        for (Entry* entry = first; entry != last; ++entry) {
            const bool same = entry != first && length(*entry) == length(entry[-1]) &&
                              same_lms_substrings(text_, n_, position(*entry), position(entry[-1]),
                                                  length(*entry));
            slots_.put(slot + static_cast<Index>(entry - first), position(*entry), same);
        }
    }

    Text text_;
    Index n_;
    TopBitFlags<Index> slots_;
    KeyedEntries<Text, Index> entries_;
    Entry* buffer_;
    Entry* scratch_;
    std::size_t largest_buffered_;
    std::uint64_t tied_ = 0;
};

// The most entries of a Text's keys that each thread of `parallel` sorts through its buffer: as
// many bytes in all as largest_buffered_bucket 64-bit entries take, and no more than the
// pass's buffers may, two entries for each.
template <class Text> std::size_t largest_buffered_entries(const Parallel& parallel)
{
    constexpr std::size_t entry_bytes = sizeof(typename KeyLayout<Text>::Entry);
    const std::uint64_t entries =
        std::min<std::uint64_t>(largest_buffered_bucket * sizeof(std::uint64_t) / entry_bytes,
                                parallel.buffer_bytes / (2 * entry_bytes));
    return static_cast<std::size_t>(std::max<std::uint64_t>(1, entries / parallel.threads));
}

// The runs of buckets that the threads take one at a time, per thread: enough that a thread
// that drew large buckets does not hold up the others.
inline constexpr std::size_t bucket_runs_per_thread = 16;

// Sorts and names the LMS substrings of text[0..n) on the threads `parallel` gives, leaving what
// sort_lms_substrings() and then name_lms_substrings() leave, and returns the number of LMS
// positions and of names; or nothing, having written only SA and `room`, where its entries fit
// neither in SA beside the sorted positions (at 64 bits, more than n / 3 LMS positions) nor in
// room[0..room_length), or where too many tie on their keys. Each thread's part of the text has its
// keys counted by bucket and then placed; the buckets are sorted a run at a time by whichever
// thread is free, and the order named in blocks. Stretches of more than `largest_buffered` entries
// are split in place, not buffered (tests make it small). Takes 2 * largest_buffered entries and a
// table of 2^12 counts per thread. Assumes n < 2^31 and largest_buffered >= 1. Throws
// std::bad_alloc where those cannot be allocated; a thread that cannot be started means fewer
// threads.
template <class Text, class Index>
std::optional<std::pair<Index, Index>>
sort_and_name_lms_substrings_by_keys(Text text, Index n, TopBitFlags<Index> slots,
                                     const Parallel& parallel, std::size_t largest_buffered,
                                     Index* room = nullptr, std::uint64_t room_length = 0)
{
    using Layout = KeyLayout<Text>;
    using Entry = typename Layout::Entry;
    using Entries = KeyedEntries<Text, Index>;
    constexpr unsigned bucket_shift = Layout::bits - key_bucket_bits;
    constexpr std::size_t buckets = std::size_t{1} << key_bucket_bits;
    Index* const sa = slots.sa;
    if constexpr (Layout::symbol_bits == 1) {
        // Over one bit the LMS positions are often too many (the Fibonacci word's 0.38 n): that
        // shows in a count of a few instructions per 64 symbols, before the scan for keys.
        const std::uint64_t descents = binary_descents(text.bytes, n);
        if (descents > 0 && 3 * (descents - 1) > n) {
            return std::nullopt;
        }
    }
    const auto bucket_of = [](typename Layout::Key key) {
        return static_cast<std::size_t>(key >> bucket_shift);
    };
    const auto key_at = [&](Index p, Index next) {
        return substring_key(text, n, p, next - p + 1);
    };

    // Each part counts its keys by bucket, all but its last LMS position's, whose substring
    // ends in the next part that has one.
    const std::size_t parts = parallel.threads;
    std::vector<Index> places(parts * buckets, 0);
    std::vector<Index> found(parts);
    std::vector<Index> leftmost(parts);
    std::vector<Index> rightmost(parts);
    for_each_lms_part(n, parallel, [&](std::size_t part, Index begin, Index end) {
        Index* const counts = places.data() + part * buckets;
        Index next = n; // none yet
        Index last = n;
        found[part] = for_each_lms_after(text, n, begin, end, [&](Index p) {
            if (next == n) {
                last = p;
            } else {
                ++counts[bucket_of(key_at(p, next))];
            }
            next = p;
        });
        leftmost[part] = next;
        rightmost[part] = last;
    });
    std::vector<Index> next_after(parts); // the first LMS position right of each part
    Index next = n;
    Index m = 1;
    for (std::size_t part = parts; part-- > 0;) {
        next_after[part] = next;
        if (found[part] != 0) {
            ++places[part * buckets + bucket_of(key_at(rightmost[part], next))];
            next = leftmost[part];
            m += found[part];
        }
    }
    Index* words = room;
    if ((Entries::words_per_entry + 1) * std::uint64_t{m} <= n) {
        words = sa + (n - Entries::words_per_entry * (m - 1));
    } else if (Entries::words_per_entry * std::uint64_t{m - 1} > room_length) {
        return std::nullopt;
    }

    // The entries of the m - 1 positions other than 0 at the end of SA or in the room, by bucket
    // and within a bucket by part; places[part * buckets + b] moves from the start of its share
    // of bucket b to its end.
    const Entries entries{words};
    std::vector<Index> bucket_end(buckets);
    Index start = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        for (std::size_t part = 0; part < parts; ++part) {
            start += std::exchange(places[part * buckets + b], start);
        }
        bucket_end[b] = start;
    }
    for_each_lms_part(n, parallel, [&](std::size_t part, Index begin, Index end) {
        Index* const place = places.data() + part * buckets;
        Index after = next_after[part];
        for_each_lms_after(text, n, begin, end, [&](Index p) {
            const auto key = key_at(p, after);
            entries.put(place[bucket_of(key)]++, (Entry{key} << Layout::position_bits) | p);
            after = p;
        });
    });

    // The buckets in runs of about equal numbers of entries, each sorted into SA[1..m) by the
    // next free thread until too many entries tie.
    slots.put(0, 0, false);
    const std::size_t runs = parts * bucket_runs_per_thread;
    const std::uint64_t per_run = (m - 1) / runs + 1;
    std::vector<std::size_t> run_end; // the bucket after each run
    for (std::size_t b = 0; b < buckets; ++b) {
        if (bucket_end[b] >= (run_end.size() + 1) * per_run || b + 1 == buckets) {
            run_end.push_back(b + 1);
        }
    }
    const std::uint64_t most_tied = m / most_tied_share;
    std::atomic<std::uint64_t> tied{0};
    std::atomic<std::size_t> next_run{0};
    // Each bucket is sorted on its own, so no buffered stretch holds more entries than the
    // largest bucket: buffers past that would sit idle, and on short words would be faulted in
    // afresh at every call.
    Index largest_bucket = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        largest_bucket = std::max(largest_bucket, bucket_end[b] - (b == 0 ? 0 : bucket_end[b - 1]));
    }
    const std::size_t buffered = static_cast<std::size_t>(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(largest_buffered, largest_bucket)));
    const auto buffers = std::make_unique_for_overwrite<Entry[]>(2 * buffered * parts);
    run_on(
        parallel.team, static_cast<unsigned>(parts), [](unsigned) {},
        [&](unsigned t) {
            KeyedStretches<Text, Index> sorter(text, n, slots, entries,
                                               buffers.get() + 2 * buffered * t, buffered);
            std::uint64_t counted = 0; // of this thread's ties, those added to `tied`
            for (std::size_t run = next_run++; run < run_end.size(); run = next_run++) {
                for (std::size_t b = run == 0 ? 0 : run_end[run - 1]; b < run_end[run]; ++b) {
                    const Index begin = b == 0 ? 0 : bucket_end[b - 1];
                    if (bucket_end[b] != begin) {
                        sorter.sort(begin, bucket_end[b], bucket_shift);
                    }
                    if (sorter.tied() != counted) {
                        tied += sorter.tied() - counted;
                        counted = sorter.tied();
                    }
                    if (tied > most_tied) {
                        return; // too many, here or on another thread
                    }
                }
            }
        });
    if (tied > most_tied) {
        return std::nullopt;
    }

    // Named in order; the first after position 0 may share its substring.
    if (m > 1) {
        const Index p = TopBitFlags<Index>::value(sa[1]);
        slots.put(1, p, equal_lms_substrings(text, n, p, Index{0}));
    }
    clear_name_slots(sa, n, m, parallel);
    return std::pair{m, name_flagged_lms_substrings(slots, m, parallel)};
}

} // namespace suffix_sort::detail
