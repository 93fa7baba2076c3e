// Sorting the LMS substrings of a level by comparing them, for levels whose names are so many
// beside their length that most substrings differ in their first symbol or two: a counting sort
// by the first symbol, and a sort of each run of positions that share it by their next two
// symbols, then by the rest where those tie. Over such alphabets each step of an induction
// misses the cache at its bucket table as well as at the text and the slot, and it steps over
// every position, where this reads each LMS substring's text once or a few times. Not linear:
// a run of k positions takes O(k log k) comparisons, each of up to the shorter substring's
// length, and the substrings' lengths sum to at most 2n.
#pragma once

#include "induced_sort.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace suffix_sort::detail {

// The most positions per symbol of a level whose LMS substrings are sorted by comparison.
inline constexpr std::uint64_t most_positions_per_symbol_compared = 16;

// The largest alphabet whose symbols leave a bit to spare in a 32-bit key.
inline constexpr std::uint64_t largest_keyed_alphabet = std::uint64_t{1} << 31;

// The largest alphabet over which a level that names its substrings in the induction does so
// however few positions each symbol has: the induction's two tables that each step reads and
// writes, the buckets' next slots and their groups, then take at most 2 MiB at 32-bit indices
// and stay near the core, and comparing the substrings loses to it (real source code in blocks
// of 2^20 bytes, one thread: 0.89 of the time; English-like text of 2^23 bytes, 504232 names,
// 1.06).
inline constexpr std::uint64_t largest_alphabet_named_in_induction = std::uint64_t{1} << 18;

// Whether the LMS substrings of a level of n positions over `alphabet` symbols are sorted by
// comparison rather than by an induction, which names them itself where `named_in_induction`:
// alphabets larger than any the scans share, of at most most_positions_per_symbol_compared
// positions per symbol (english's first level below the top, 2^26 bytes, one thread: sorting
// and naming 0.84-0.90 s against 1.27 s by induction), and larger than
// largest_alphabet_named_in_induction where the induction names them.
template <class Index>
bool compares_lms_substrings(Index n, Index alphabet, bool named_in_induction)
{
    const std::uint64_t largest_induced =
        named_in_induction ? largest_alphabet_named_in_induction : largest_shared_alphabet;
    return alphabet > largest_induced && alphabet <= largest_keyed_alphabet &&
           std::uint64_t{alphabet} * most_positions_per_symbol_compared >= n;
}

// The longest run of a first symbol sorted through a buffer of keys beside the positions; a
// longer one is sorted in place, reading its substrings at every comparison.
inline constexpr std::size_t longest_buffered_run = 65536;

// Whether the LMS substring at a, of a_length symbols, sorts before the one at b, of b_length,
// both starting with the same symbol. Symbols first; where one runs on past the other's end
// with the same symbols, it is the smaller: its symbol at the other's last, an LMS position, is
// L-type, and an L-type rotation is smaller than an S-type one starting with the same symbol.
// The last symbol of the last substring is position n, read cyclically as position 0. The
// caller may know the first `equal` symbols, at least 1, to be the same in both.
template <class Text, class Index>
bool lms_substring_less(Text text, Index n, Index a, Index a_length, Index b, Index b_length,
                        Index equal = 1)
{
    const auto at = [&](Index i) { return text[i == n ? 0 : i]; };
    const Index shorter = std::min(a_length, b_length);
    for (Index k = equal; k < shorter; ++k) {
        const auto x = at(a + k);
        const auto y = at(b + k);
        if (x != y) {
            return x < y;
        }
    }
    return a_length > b_length;
}

// Whether the LMS substrings at a and b, both starting with the same symbol, sort before one
// another in the order lms_substring_less() gives.
template <class Text, class Index> bool lms_substring_less(Text text, Index n, Index a, Index b)
{
    return lms_substring_less(text, n, a, lms_length(text, n, a), b, lms_length(text, n, b));
}

// Whether the LMS substrings at a and b are equal.
template <class Text, class Index> bool equal_lms_substrings(Text text, Index n, Index a, Index b)
{
    const Index length = lms_length(text, n, a);
    return length == lms_length(text, n, b) && same_lms_substrings(text, n, a, b, length);
}

// The keys of an LMS substring, which settle most comparisons of substrings with the same first
// symbol: its second symbol, and its third with a bit below it set where the substring is three
// symbols long, the shortest an LMS substring is (the next LMS position is at least two on).
// Where either of two substrings with the same three symbols is that short, the longer is the
// smaller (lms_substring_less()), as the bit orders them.
template <class Index> struct SubstringKeys {
    Index second;
    Index third_and_length;

    // Whether two substrings with these keys and the same first symbol are equal, without
    // reading their text.
    bool settle_equal() const { return (third_and_length & 1) != 0; }

    friend bool operator==(const SubstringKeys&, const SubstringKeys&) = default;
};

// The keys of the LMS substring at p, of `length` symbols. Assumes symbols below
// largest_keyed_alphabet.
template <class Text, class Index>
SubstringKeys<Index> substring_keys(Text text, Index n, Index p, Index length)
{
    const auto at = [&](Index i) { return static_cast<Index>(text[i == n ? 0 : i]); };
    return {at(p + 1), static_cast<Index>(at(p + 2) << 1) | (length == 3 ? 1u : 0u)};
}

// Keeps the keys of each LMS position found by seed_lms_positions_in_turn() and writes them
// beside its slot, at keys[2 * slot] and keys[2 * slot + 1], so that sorting a run reads them
// in order rather than each substring's text at random. The positions come from the right, so
// that the one found before p is the next LMS position after it.
template <class Text, class Index> class SeededKeys {
  public:
    SeededKeys(Text text, Index n, Index* keys) : text_(text), n_(n), keys_(keys), next_(n) {}

    void found(std::uint64_t k, Index p)
    {
        ring_[k % seeding_ring] = substring_keys(text_, n_, p, next_ - p + 1);
        next_ = p;
    }

    [[gnu::always_inline]] void fetch(Index slot) const { __builtin_prefetch(keys_ + 2 * slot, 1); }

    void write(std::uint64_t k, Index slot) const
    {
        const SubstringKeys<Index>& keys = ring_[k % seeding_ring];
        keys_[2 * slot] = keys.second;
        keys_[2 * slot + 1] = keys.third_and_length;
    }

  private:
    Text text_;
    Index n_;
    Index* keys_;
    Index next_;
    SubstringKeys<Index> ring_[seeding_ring];
};

// The shortest run whose keys are sorted by their bytes rather than by comparison, where the
// passes over the byte counts cost less than a comparison sort's mispredicted branches
// (english's first level below the top, 2^26 bytes: sorting and naming 0.572 s from 256,
// 0.607-0.618 s from 1024 or 64).
inline constexpr std::size_t shortest_run_sorted_by_bytes = 256;

// Sorts entries[0..count) by key(entry), a number below 2^key_bits, a byte at a time from the
// lowest, through scratch[0..count), keeping the order of entries with equal keys, and returns
// whichever of the two holds the result. Assumes 1 <= count < 2^32 and that key_bits fit in the
// type of key(entry).
template <class Entry, class Key>
Entry* sort_by_bytes(Entry* entries, Entry* scratch, std::size_t count, unsigned key_bits, Key key)
{
    using KeyType = decltype(key(*entries));
    constexpr unsigned byte_values = 256;
    const unsigned passes = (key_bits + 7) / 8;
    const auto byte_of = [](KeyType k, unsigned pass) {
        return static_cast<unsigned>(k >> (8 * pass)) & 0xFF;
    };
    std::uint32_t counts[sizeof(KeyType)][byte_values];
    for (unsigned pass = 0; pass < passes; ++pass) {
        std::fill_n(counts[pass], byte_values, std::uint32_t{0});
    }
    for (std::size_t i = 0; i < count; ++i) {
        const KeyType k = key(entries[i]);
        for (unsigned pass = 0; pass < passes; ++pass) {
            ++counts[pass][byte_of(k, pass)];
        }
    }
    Entry* from = entries;
    Entry* to = scratch;
    for (unsigned pass = 0; pass < passes; ++pass) {
        std::uint32_t* const starts = counts[pass];
        if (starts[byte_of(key(from[0]), pass)] == count) {
            continue; // every key has this byte
        }
        std::uint32_t sum = 0;
        for (unsigned b = 0; b < byte_values; ++b) {
            const std::uint32_t entries_with_b = starts[b];
            starts[b] = sum;
            sum += entries_with_b;
        }
        for (std::size_t i = 0; i < count; ++i) {
            to[starts[byte_of(key(from[i]), pass)]++] = from[i];
        }
        std::swap(from, to);
    }
    return from;
}

// How many stretches of tied entries ahead of the one being sorted have their text fetched
// (binary code's first level below the top, 17.5 million positions, 250,000 such stretches:
// sorted and named in 250 ms against 279 without; 2 and 8 as good as 4).
inline constexpr std::size_t tied_fetch_ahead = 4;

// Sorts and names, one run at a time in the order of SA, the LMS positions that the counting
// sort has left in runs of a first symbol. Keeps two fetches ahead in SA: the text of the
// positions whose keys are read from the text, and the name slots that the naming will write.
template <class Text, class Flags, class Index = typename Flags::Index> class LmsRuns {
  public:
    // `slot`: SA + m, zeroed. SA[0] holds position 0, named at once. `keys`: those of SA[i] at
    // keys[2 * i] and keys[2 * i + 1], or nullptr where they are read from the text. `room`:
    // room_length entries of free memory, which the runs' two tables take where it holds them
    // (real source code in blocks of 2^23 bytes: runs of up to longest_buffered_run buffered,
    // where an allocation within 2 MiB left those past 43690 to be sorted in place, the pass
    // 1.21 times the instructions). What is allocated takes at most about `buffer_bytes`.
    LmsRuns(Text text, Index n, Index alphabet, Flags slots, Index m, Index* slot,
            const Index* keys, Index* room, std::uint64_t room_length, std::uint64_t buffer_bytes)
        : text_(text), n_(n), symbol_bits_(static_cast<unsigned>(std::bit_width(alphabet - 1))),
          sa_(slots.sa), m_(m), slot_(slot), keys_(keys), namer_(slots, slot, 0)
    {
        constexpr std::uint64_t tables_bytes = 2 * longest_buffered_run * sizeof(Keyed);
        const bool in_room = room_length * sizeof(Index) >= tables_bytes;
        // The stretches of ties, one for every two entries of a run at most, in a table that
        // may grow to twice that, are allocated in any case.
        const std::uint64_t allocated_per_entry =
            (in_room ? 0 : 2 * sizeof(Keyed)) + sizeof(std::pair<std::size_t, std::size_t>);
        longest_buffered_ = static_cast<std::size_t>(
            std::min<std::uint64_t>(longest_buffered_run, buffer_bytes / allocated_per_entry));
        if (in_room) {
            buffer_ = ::new (static_cast<void*>(room)) Keyed[2 * longest_buffered_run];
            scratch_ = buffer_ + longest_buffered_run;
            tables_length_ = longest_buffered_run;
        }
    }

    // Sorts and names SA[begin, end), the run of one first symbol; `after_zero` where it is
    // that of position 0, which comes before it (begin = 1) and may share its substring.
    void sort_and_name(Index begin, Index end, bool after_zero)
    {
        const bool buffered = end - begin > 1 && end - begin <= longest_buffered_;
        if (buffered) {
            sort_buffered(begin, end);
        } else if (end - begin > 1) {
            std::sort(sa_ + begin, sa_ + end,
                      [&](Index a, Index b) { return lms_substring_less(text_, n_, a, b); });
        }
        // The first of a run other than position 0's differs from the last of the run before it.
        Index previous = 0;
        for (Index i = begin; i < end; ++i) {
            fetch_to(slot_ahead_, i, [this](Index p) { __builtin_prefetch(slot_ + p / 2, 1); });
            const Index p = sa_[i];
            const bool same = i == begin
                                  ? after_zero && equal_lms_substrings(text_, n_, p, previous)
                              : buffered ? same_as_entry_before(i - begin)
                                         : equal_lms_substrings(text_, n_, p, previous);
            namer_.name(i, p, same);
            previous = p;
        }
    }

    Index names() const { return namer_.names(); }

  private:
    // Fetches, for the entries of SA from `next` up to prefetch_distance past slot i, what
    // `fetch` does for their positions, and moves `next` on.
    template <class Fetch> void fetch_to(Index& next, Index i, Fetch fetch)
    {
        // Entries before slot i may be named already, their top bits set: not positions. A run
        // sorted in place leaves `next` behind it.
        next = std::max(next, i);
        const Index end = i + std::min<Index>(m_ - i, prefetch_distance);
        for (; next < end; ++next) {
            fetch(sa_[next]);
        }
    }

    // Makes the two tables hold `length` entries each, length <= longest_buffered_: in the
    // room, or in an allocation of the longest run so far, the old one freed first.
    void make_room(std::size_t length)
    {
        if (tables_length_ < length) {
            owned_tables_.reset();
            owned_tables_ = std::make_unique_for_overwrite<Keyed[]>(2 * length);
            buffer_ = owned_tables_.get();
            scratch_ = buffer_ + length;
            tables_length_ = length;
        }
    }

    void sort_buffered(Index begin, Index end)
    {
        count_ = static_cast<std::size_t>(end - begin);
        make_room(count_);
        if (keys_ != nullptr) {
            for (Index i = begin; i < end; ++i) {
                buffer_[i - begin] = {{keys_[2 * i], keys_[2 * i + 1]}, sa_[i], 0};
            }
        } else {
            for (Index i = begin; i < end; ++i) {
                fetch_to(text_ahead_, i, [this](Index p) { prefetch_symbol(text_, p); });
                const Index p = sa_[i];
                const Index length = lms_length(text_, n_, p);
                buffer_[i - begin] = {substring_keys(text_, n_, p, length), p, length};
            }
        }
        if (count_ >= shortest_run_sorted_by_bytes) {
            sort_buffer_by_bytes();
        } else {
            std::sort(buffer_, buffer_ + count_, [](const Keyed& a, const Keyed& b) {
                if (a.keys.second != b.keys.second) {
                    return a.keys.second < b.keys.second;
                }
                return a.keys.third_and_length < b.keys.third_and_length;
            });
        }
        sort_tied_entries();
        for (Index i = begin; i < end; ++i) {
            sa_[i] = buffer_[static_cast<std::size_t>(i - begin)].position;
        }
    }

    // Sorts the buffer by its keys, as one number of the second symbol's bits above the third's
    // and the length's.
    void sort_buffer_by_bytes()
    {
        const unsigned shift = symbol_bits_ + 1;
        const Keyed* const sorted = sort_by_bytes(
            buffer_, scratch_, count_, shift + symbol_bits_, [shift](const Keyed& entry) {
                return (std::uint64_t{entry.keys.second} << shift) | entry.keys.third_and_length;
            });
        if (sorted != buffer_) {
            std::swap(buffer_, scratch_);
        }
    }

    // Sorts each stretch of the buffer, sorted by keys, whose equal keys leave their substrings'
    // order open by comparing their text, once each has its length: a comparison then reads no
    // more than the substrings' symbols.
    void sort_tied_entries()
    {
        Keyed* const entries = buffer_;
        const std::size_t count = count_;
        tied_.clear();
        for (std::size_t i = 0; i < count;) {
            std::size_t j = i + 1;
            while (j < count && entries[j].keys == entries[i].keys) {
                ++j;
            }
            if (j - i > 1 && !entries[i].keys.settle_equal()) {
                tied_.push_back({i, j});
            }
            i = j;
        }
        // The text of the stretches a few on is fetched, so that the first reads of their
        // substrings, for their lengths and in the sort, overlap rather than wait in turn.
        const auto fetch = [&](std::size_t stretch) {
            for (std::size_t k = tied_[stretch].first; k < tied_[stretch].second; ++k) {
                prefetch_symbol(text_, entries[k].position);
            }
        };
        for (std::size_t stretch = 0; stretch < std::min(tied_.size(), tied_fetch_ahead);
             ++stretch) {
            fetch(stretch);
        }
        for (std::size_t stretch = 0; stretch < tied_.size(); ++stretch) {
            if (stretch + tied_fetch_ahead < tied_.size()) {
                fetch(stretch + tied_fetch_ahead);
            }
            const auto [i, j] = tied_[stretch];
            for (std::size_t k = i; k < j; ++k) {
                if (entries[k].length == 0) {
                    entries[k].length = lms_length(text_, n_, entries[k].position);
                }
            }
            std::sort(entries + i, entries + j, [&](const Keyed& a, const Keyed& b) {
                return lms_substring_less(text_, n_, a.position, a.length, b.position, b.length);
            });
        }
    }

    // Whether the buffer's entries k - 1 and k hold the same substring. Entries whose equal keys
    // do not settle it have their lengths.
    bool same_as_entry_before(Index k) const
    {
        const Keyed& entry = buffer_[static_cast<std::size_t>(k)];
        const Keyed& before = buffer_[static_cast<std::size_t>(k - 1)];
        return entry.keys == before.keys &&
               (entry.keys.settle_equal() ||
                (entry.length == before.length &&
                 same_lms_substrings(text_, n_, entry.position, before.position, entry.length)));
    }

    // An LMS position with its keys, and its substring's length, or 0 until it is needed.
    struct Keyed {
        SubstringKeys<Index> keys;
        Index position;
        Index length;
    };

    Text text_;
    Index n_;
    unsigned symbol_bits_; // the bits of the largest symbol
    Index* sa_;
    Index m_;
    Index* slot_;
    const Index* keys_;
    NamesInOrder<Flags> namer_;
    std::size_t longest_buffered_ = 0;
    // The run's entries, and the scratch of the sort by bytes: two tables of tables_length_
    // entries, in the room or in owned_tables_.
    Keyed* buffer_ = nullptr;
    Keyed* scratch_ = nullptr;
    std::size_t tables_length_ = 0;
    std::unique_ptr<Keyed[]> owned_tables_;
    std::size_t count_ = 0;                                 // the entries of the run in buffer_
    std::vector<std::pair<std::size_t, std::size_t>> tied_; // stretches to sort by their text
    Index text_ahead_ = 1;
    Index slot_ahead_ = 1;
};

// Sorts and names the LMS substrings, leaving what sort_lms_substrings() and then
// name_lms_substrings() leave, and returns the number of LMS positions and of names. The
// positions are counted by first symbol into `work`, a table of `alphabet` entries that is
// overwritten, and placed by it; each run of a first symbol is then sorted by its substrings'
// keys, and by their text where those tie, and named while it is still in the cache. `free`:
// free_length entries of memory that may be overwritten; where they hold two for each LMS
// position, the substrings' keys are written there as the positions are placed. Position 0
// needs no comparison: its rotation is the smallest, so no substring sorts before its own. On
// the calling thread, with buffers of about `buffer_bytes` at most.
template <class Text, class Flags, class Index = typename Flags::Index>
std::pair<Index, Index> sort_and_name_lms_substrings_by_comparison(Text text, Index n, Flags slots,
                                                                   Index alphabet, Index* work,
                                                                   Index* free, Index free_length,
                                                                   std::uint64_t buffer_bytes)
{
    Index* const sa = slots.sa;
    slots.clear(n);
    std::fill(work, work + alphabet, Index{0});
    const Index m = for_each_lms(text, n, [&](Index p) { ++work[text[p]]; });
    Index end = 1;
    for (Index c = 0; c < alphabet; ++c) {
        end += work[c];
        work[c] = end;
    }
    sa[0] = 0;
    Index* const keys = 2 * std::uint64_t{m} <= free_length ? free : nullptr;
    if (keys != nullptr) {
        seed_lms_positions_in_turn(text, n, work, sa, SeededKeys<Text, Index>{text, n, keys});
    } else {
        seed_lms_positions_in_turn(text, n, work, sa);
    }

    // work[c] is now where the run of first symbol c starts. The free memory past the keys
    // may hold the runs' tables.
    Index* const slot = sa + m;
    std::fill(slot, sa + name_slots_end(n, m), Index{0});
    const Index keys_length = keys != nullptr ? 2 * m : 0;
    LmsRuns<Text, Flags> runs(text, n, alphabet, slots, m, slot, keys, free + keys_length,
                              free_length - keys_length, buffer_bytes);
    const auto first_symbol = text[Index{0}];
    for (Index c = 0; c < alphabet; ++c) {
        runs.sort_and_name(work[c], c + 1 < alphabet ? work[c + 1] : m, c == first_symbol);
    }
    return {m, runs.names()};
}

} // namespace suffix_sort::detail
